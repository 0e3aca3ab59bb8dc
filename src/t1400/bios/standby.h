// Standby: the laptop sleeps when interrupts come back on after the request bytes of the BIOS
// data area (0040:00C4-00C6) were written to equal the bytes the BIOS keeps at 0040:00C1-00C3.
#pragma once

namespace t1400 {

struct machine;

void bios_standby_power_on(machine& m);
void bios_check_standby_request(machine& m);

}  // namespace t1400
