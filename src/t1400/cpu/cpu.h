// The emulated CPU on which the machine runs real DOS programs. Nothing of the CPU library
// shows here: it is confined to the backend source file.
#pragma once

#include <cstdint>
#include <string>

#include "t1400/cpu_regs.h"
#include "t1400/memory.h"

namespace t1400 {

struct machine;

// Why a run of guest code came back.
struct run_outcome {
    enum class reason : std::uint8_t {
        ended,            // the program's process ended (terminate or keep resident)
        budget,           // instruction budget used up
        time,             // time budget used up
        invalid_opcode,
        halted,           // HLT with interrupts off
        host_interrupt,   // Ctrl-C on the host
    };
    reason why = reason::ended;
    segment_t cs = 0;
    offset_t ip = 0;
};

// One line saying what stopped the program and where.
std::string describe(const run_outcome& outcome);

// INT n for host code when a resident program has hooked vector n: the handler runs on the
// CPU as if INT n had been executed, and returns to the host with its registers.
void cpu_call_interrupt(machine& m, std::uint8_t vector, cpu_regs& regs);

// Runs a loaded program from its start registers until its process ends or a stop condition.
run_outcome cpu_run_program(machine& m, cpu_regs& start);

// Makes the innermost run return (DOS's terminate service calls this).
void cpu_stop_current_run(machine& m);

// Ctrl-C on the host: the running program is to be stopped.
void cpu_request_interrupt_from_host();

// The CPU's state for the machine, owned by machine::guest_cpu (its deleter, cpu_deleter, is
// defined by the backend).
class cpu;

}  // namespace t1400
