#include "t1400/bios/serial.h"

#include <string>

#include "t1400/dos/port_devices.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr std::uint8_t line_idle = 0x60;  // transmitter holding and shift registers empty
constexpr std::uint8_t line_time_out = 0x80;
constexpr std::uint8_t modem_ready = 0x30;  // DSR and CTS: something is plugged in

bool plugged_in(const machine& m) { return !m.settings.aux_file.empty(); }

}  // namespace

void bios_int14(machine& m, cpu_regs& regs) {
    if (regs.dx != 0) return;
    switch (regs.ah()) {
        case 0x00:
        case 0x03:
            regs.set_ah(line_idle);
            regs.set_al(plugged_in(m) ? modem_ready : 0);
            return;
        case 0x01: {
            const bool sent = plugged_in(m) && !append_to_port_file(m, port_device::auxiliary,
                                                                    std::string(1, static_cast<char>(regs.al())));
            regs.set_ah(sent ? line_idle : line_idle | line_time_out);
            return;
        }
        case 0x02:
            regs.set_ah(line_time_out);
            return;
        default:
            return;
    }
}

}  // namespace t1400
