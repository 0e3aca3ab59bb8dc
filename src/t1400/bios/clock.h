// BIOS INT 1Ah: tick count and real-time clock.
#pragma once

#include "t1400/cpu_regs.h"

namespace t1400 {

struct machine;

void bios_int1a(machine& m, cpu_regs& regs);

// The tick count at 0040:006C as the machine's clock gives it (ticks since midnight), as DOS
// sets it from the real-time clock when it starts.
void set_ticks_from_clock(machine& m);

}  // namespace t1400
