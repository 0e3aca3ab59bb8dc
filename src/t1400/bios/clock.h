// BIOS INT 1Ah: tick count and real-time clock.
#pragma once

#include "t1400/cpu_regs.h"

namespace t1400 {

struct machine;

void bios_int1a(machine& m, cpu_regs& regs);

}  // namespace t1400
