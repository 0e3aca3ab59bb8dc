// Processes: load and execute (4B00h), the ways a program ends (4Ch, 00h, INT 20h, 31h, INT 27h),
// the return code (4Dh), and the abort of a program the machine had to stop.
#pragma once

#include <string_view>

#include "t1400/cpu_regs.h"
#include "t1400/memory.h"

namespace t1400 {

struct machine;

enum class exit_type : std::uint8_t { normal = 0, control_c = 1, critical_error = 2, resident = 3 };

// A process the machine is running, innermost last.
struct running_process {
    segment_t psp = 0;
    bool native = false;
    bool ended = false;
};

void dos_int20(machine& m, cpu_regs& regs);
void dos_int27(machine& m, cpu_regs& regs);

// Ends the current program as DOS ends one aborted by Ctrl-C (return type 1), after one line on
// stderr saying why.
void abort_current_program(machine& m, std::string_view why);

// DOS's common exit path for the process at `terminating_psp`.
void terminate_process(machine& m, segment_t terminating_psp, exit_type type, std::uint8_t code);

}  // namespace t1400
