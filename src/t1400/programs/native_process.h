// A native program while it runs: its DOS process and what its C runtime keeps.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "t1400/cpu_regs.h"
#include "t1400/dos/process.h"
#include "t1400/memory.h"
#include "t1400/programs/native.h"

namespace t1400 {

struct native_process {
    native_process(machine& machine, const native_program& program) : m(machine), program(program) {}

    machine& m;
    const native_program& program;
    segment_t psp = 0;
    segment_t code_segment = 0;
    segment_t data_segment = 0;
    offset_t stack_top = 0;

    std::string path;  // full path from the environment block
    std::string tail;  // command tail from the PSP

    // Standard output of the C runtime: unbuffered to a device, buffered to a file.
    bool stdout_buffered = false;
    std::string stdout_buffer;

    // Near heap: used blocks by offset, with their sizes.
    offset_t heap_begin = 0;
    offset_t heap_end = 0;
    std::map<offset_t, std::uint16_t> heap_blocks;
};

// Thrown in the native program's own code once DOS has ended its process; exec catches it.
struct native_exit {
    std::uint8_t code;
};

// The primary shell's calls no longer reach DOS (a resident handler stopped in one, or sends
// them back unanswered): with no parent to return to, it cannot go on. what() is one line.
class shell_cut_off : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown in the primary shell's code when DOS aborted one of its calls (machine::shell_call_aborted):
// the shell leaves the command it was running and goes back to its prompt.
struct shell_call_aborted {
    exit_type how = exit_type::critical_error;  // or control_c
};

// INT n from the native program, with its own segment registers unless the call sets them.
// In the primary shell, throws shell_cut_off when a resident handler stopped in the call. The
// primary shell's code runs with interrupts on: the timer's requests due, and the keys typed at
// a terminal, are taken before each of its calls, as the CPU takes them between a program's
// instructions.
void native_interrupt(native_process& p, std::uint8_t vector, cpu_regs& regs);

[[noreturn]] void shell_calls_cut_off(const native_process& p, std::uint8_t vector);

// The machine aborted the primary shell in its call of `vector`, for `why`: throws shell_cut_off.
[[noreturn]] void shell_handler_failed(std::uint8_t vector, const std::string& why);

// For its length, when `primary`, a call of the primary shell's own is in progress: a resident
// handler the machine stops meanwhile, with no program around it, cuts the shell off
// (machine::shell_handler_failed).
class primary_shell_call {
public:
    primary_shell_call(machine& m, bool primary);
    ~primary_shell_call();
    primary_shell_call(const primary_shell_call&) = delete;
    primary_shell_call& operator=(const primary_shell_call&) = delete;

private:
    machine& m_;
    bool before_;
};

// Writes standard output's buffer through handle 1.
void native_flush(native_process& p);

[[noreturn]] void native_terminate(native_process& p, std::uint8_t code);

// Runs the native program of a process that exec has just set up (current PSP = `psp`).
void run_native_program(machine& m, const native_program& program, segment_t psp);

}  // namespace t1400
