// The character functions of AUX and PRN (03h-05h). Nothing is attached to the laptop's serial
// and parallel ports: output to them is taken and dropped, and AUX has nothing to read.
#include "t1400/dos/functions.h"

namespace t1400 {

namespace {

constexpr std::uint8_t end_of_file = 0x1A;

void auxiliary_input(machine&, cpu_regs& r) { r.set_al(end_of_file); }
void auxiliary_output(machine&, cpu_regs&) {}
void printer_output(machine&, cpu_regs&) {}

}  // namespace

void install_device_functions(dos_function_table& table) {
    table[0x03] = auxiliary_input;
    table[0x04] = auxiliary_output;
    table[0x05] = printer_output;
}

}  // namespace t1400
