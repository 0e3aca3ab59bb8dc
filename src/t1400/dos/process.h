// Processes: load and execute (4B00h), the ways a program ends (4Ch, 00h, INT 20h, 31h, INT 27h),
// the return code (4Dh), and the abort of a program the machine had to stop.
#pragma once

#include <chrono>
#include <string_view>

#include "t1400/cpu/cpu.h"
#include "t1400/cpu_regs.h"
#include "t1400/memory.h"

namespace t1400 {

struct machine;

enum class exit_type : std::uint8_t { normal = 0, control_c = 1, critical_error = 2, resident = 3 };

// Why the machine ended a program that did not end itself.
// `exit_lost`: a native program's exit call never reached DOS, kept by a resident INT 21h handler.
enum class stop_cause : std::uint8_t { none, host_interrupt, budget, invalid_opcode, halted, cpu_fault, exit_lost };

// How the last program that exec ran came to its end: the type 4Dh reports, and the machine's
// cause when it stopped the program.
struct program_ending {
    exit_type type = exit_type::normal;
    stop_cause stopped = stop_cause::none;
};

// What runs on the CPU have used of the machine's instruction and time budget.
struct cpu_usage {
    std::uint64_t instructions = 0;
    std::chrono::nanoseconds time{};
};

// A process the machine is running, innermost last.
struct running_process {
    segment_t psp = 0;
    bool native = false;
    bool ended = false;
    // Its runs on the CPU, the resident handlers its calls ran included: one budget for the
    // whole run of the program.
    cpu_usage used;
    stop_cause stopped = stop_cause::none;  // set when the machine ends it
};

stop_cause stop_cause_of(run_outcome::reason why);

void dos_int20(machine& m, cpu_regs& regs);
void dos_int27(machine& m, cpu_regs& regs);

// Ends the current program as DOS ends one aborted by Ctrl-C (return type 1), after one line on
// stderr saying why.
void abort_current_program(machine& m, std::string_view why);

// DOS's common exit path for the process at `terminating_psp`.
void terminate_process(machine& m, segment_t terminating_psp, exit_type type, std::uint8_t code);

}  // namespace t1400
