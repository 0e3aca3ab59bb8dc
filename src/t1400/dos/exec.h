// Load and execute, and DOS's own calls to its functions.
#pragma once

#include "t1400/cpu_regs.h"

namespace t1400 {

struct machine;

// INT 21h AX=4B00h. Returns when the child has ended or gone resident.
void load_and_execute(machine& m, cpu_regs& regs);

// A DOS function called by DOS itself: no refusal, no trace.
void dos_internal_call(machine& m, cpu_regs& regs);

}  // namespace t1400
