// The character functions of AUX and PRN (03h-05h). Output goes through handles 3 and 4, so a
// program that redirected them is followed; the ports themselves are port_devices.h's. AUX has
// nothing to read.
#include "t1400/dos/functions.h"
#include "t1400/dos/handles.h"

namespace t1400 {

namespace {

constexpr std::uint8_t end_of_file = 0x1A;
constexpr std::uint16_t auxiliary_handle = 3;
constexpr std::uint16_t printer_handle = 4;

void auxiliary_input(machine&, cpu_regs& r) { r.set_al(end_of_file); }
void auxiliary_output(machine& m, cpu_regs& r) { character_to_handle(m, r, auxiliary_handle, r.dl()); }
void printer_output(machine& m, cpu_regs& r) { character_to_handle(m, r, printer_handle, r.dl()); }

}  // namespace

void install_device_functions(dos_function_table& table) {
    table[0x03] = auxiliary_input;
    table[0x04] = auxiliary_output;
    table[0x05] = printer_output;
}

}  // namespace t1400
