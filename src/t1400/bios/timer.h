// The BIOS's INT 08h handler: the 18.2 Hz tick, which counts at 0040:006C and raises INT 1Ch.
#pragma once

#include "t1400/cpu_regs.h"

namespace t1400 {

struct machine;

void bios_timer_tick(machine& m, cpu_regs& regs);

}  // namespace t1400
