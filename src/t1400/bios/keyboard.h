// BIOS INT 16h: the keyboard, fed by the host's standard input.
#pragma once

#include "t1400/cpu_regs.h"

namespace t1400 {

struct machine;

void bios_int16(machine& m, cpu_regs& regs);

}  // namespace t1400
