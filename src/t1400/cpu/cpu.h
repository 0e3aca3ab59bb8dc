// The emulated CPU on which the machine runs real DOS programs, the laptop's NEC V20. Nothing
// of the core (src/t1400/cpu/v20/) shows here: the backend source file alone wires it in.
//
// A run executes guest code until it ends. Runs nest: a host service called from guest code
// (INT 21h exec, a BIOS wait raising the timer, DOS raising a hooked INT 16h) may start another
// run, to any depth; only the innermost one executes, the others wait inside their service.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "t1400/cpu_regs.h"
#include "t1400/memory.h"

namespace t1400 {

struct machine;
struct timer_schedule;
// The CPU's state for the machine, owned by machine::guest_cpu (its deleter, cpu_deleter, is
// defined by the backend).
class cpu;

// Why a run of guest code came back.
struct run_outcome {
    enum class reason : std::uint8_t {
        ended,            // the program's process ended (terminate or keep resident)
        returned,         // the interrupt handler returned to its caller
        budget,           // instruction budget used up
        time,             // time budget used up
        invalid_opcode,   // an opcode the V20 does not define
        halted,           // HLT with interrupts off
        host_interrupt,   // Ctrl-C on the host
        nested_too_deep,  // runs inside runs beyond any sane program's needs
    };
    reason why = reason::ended;
    segment_t cs = 0;  // where the guest was: the faulting or next instruction, or the HLT
    offset_t ip = 0;
    std::string detail;  // e.g. the invalid opcode's bytes
};

// One line saying what stopped the program and where, e.g.
// "invalid opcode (0F FF) at 1234:0105".
std::string describe(const run_outcome& outcome);

// INT n for host code when a resident program has hooked vector n: the handler runs on the
// CPU as if INT n had been executed (FLAGS and a return address to the BIOS's return trap
// pushed on regs.ss:regs.sp, IF and TF cleared) and comes back with its registers and flags.
// With no stack given (SS:SP = 0000:0000) it runs below the innermost run's stack, or with no
// run in progress on DOS's own stack at the top of its data segment.
// If it stops on a stop condition, the innermost program run around it stops too; with no
// program run around it, a line on stderr says so.
run_outcome cpu_call_interrupt(machine& m, std::uint8_t vector, cpu_regs& regs);

// Runs a loaded program from its start registers until its process ends or a stop condition.
// The process is m.processes.back() when the run starts (if any). `start` comes back with the
// registers where the run ended.
run_outcome cpu_run_program(machine& m, cpu_regs& start);

// Makes the innermost program run return, with the runs nested in it; DOS's terminate service
// calls this. A run whose process record is not marked ended is left running: when a run has
// already come back (a stopped program DOS then aborts), the next run out is its parent's.
void cpu_stop_current_run(machine& m);

// Makes the runs that host code's innermost call started return as ended, with the runs nested in
// them: DOS ended the native program (or cut off the primary shell) whose call they serve, as when
// a resident handler of the call divides by zero, and the handler is not to go on.
void cpu_stop_host_call(machine& m);

// Work that the laptop's DOS or BIOS does on its CPU and the machine does in host code, counted
// as `instructions` of the innermost run, which stops at its budget as if it had run them.
void cpu_count_instructions(machine& m, std::uint64_t instructions);

// Whether guest code is running (some run is in progress).
bool cpu_running(const machine& m);

// Whether the innermost run is to stop when the service it waits in returns: a stop was asked
// for, or its budget is used up. DOS's loops over many characters end there, as the program
// will not see the rest.
bool cpu_run_stopping(const machine& m);

// Ctrl-C on the host: the innermost run is to stop. Safe to call from a signal handler.
void cpu_request_interrupt_from_host();
// Whether a Ctrl-C from the host is waiting; taking it clears it.
bool host_interrupt_pending();
bool take_host_interrupt();

// Host code waiting for a key or for the next tick, for as long as it exists: the time budgets
// leave that time out (a program waiting for the user, or idle in HLT, is not busy).
class cpu_wait {
public:
    explicit cpu_wait(machine& m);
    ~cpu_wait();
    cpu_wait(const cpu_wait&) = delete;
    cpu_wait& operator=(const cpu_wait&) = delete;

private:
    const machine& m_;
    cpu& state_;
    std::chrono::steady_clock::time_point began_;
};

// The timer that interrupts the CPU; part of the CPU's state.
timer_schedule& machine_timer(machine& m);

}  // namespace t1400
