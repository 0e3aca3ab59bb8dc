// The simulated Tandy 1400LT: its memory, the state kept outside memory, the host it talks to.
// BIOS and DOS keep their variables in memory where the real ones do (BIOS data area, DOS data
// segment), so the memory and this record are the whole machine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "t1400/bios/hardware_interrupts.h"
#include "t1400/bios/printer.h"
#include "t1400/cpu_regs.h"
#include "t1400/dos/handles.h"
#include "t1400/dos/process.h"
#include "t1400/drives/drive.h"
#include "t1400/host_key.h"
#include "t1400/machine_clock.h"
#include "t1400/memory.h"
#include "t1400/screen_event.h"
#include "t1400/settings.h"

namespace t1400 {

struct native_program;
class cpu;
class traced_call;
struct cpu_deleter {
    void operator()(cpu* c) const;  // the CPU backend's
};

// A DOS that refuses a call: the machine setting that lets the failure paths of callers run.
// The first `passes` matching calls go through; the next `failures` fail with `error` (all the
// rest when unset), then the calls go through again.
struct refused_call {
    std::uint16_t function = 0;  // AH in the high byte; AL in the low byte when match_al is set
    bool match_al = false;
    unsigned passes = 0;
    std::uint16_t error = 0;
    std::optional<unsigned> failures = std::nullopt;
};

// The host's side of the console.
struct host_io {
    bool stdout_is_terminal = false;
    // DOS's standard output stays on the laptop's screen though the host's is no terminal: a
    // key script's session, whose screens are the laptop's whatever the host's output is.
    bool stdout_on_screen = false;
    std::function<void(std::string_view)> write_stdout;  // raw bytes to the host's standard output
    // Standard output is the session's transcript: what DOS writes to its console device (the echo
    // of a read of CON, the critical error's question) goes there too, in order with the rest.
    bool console_to_stdout = false;
    std::function<void(std::string_view)> write_stderr;
    // What write_stdout holds back, to the host now: where a person waits to see it.
    std::function<void()> flush_stdout;
    // The keyboard: the next key, waiting at most `timeout_ms` (negative: as long as it takes).
    // Unset: no input at all.
    std::function<host_key(int timeout_ms)> read_key;
    // While the machine takes no key (its keyboard busy, its buffer full): what the host has typed
    // so far is taken in without waiting, so that the host's own keys act at once. Unset: nothing.
    std::function<void()> watch_keys;
    // The host's view of the screen, told what the video services did and when a frame is due.
    // Unset: none shows it.
    std::function<void(const screen_event&)> show_screen;
    bool stdin_is_terminal = false;
    std::function<void(std::string_view)> write_trace;  // the trace's lines, when tracing
};

// How a line DOS's buffered input (0Ah) read came to its end; the shell's own reads tell a line
// the host's input cut short (no key will come after it) from one entered.
enum class console_line_end : std::uint8_t { entered, cancelled, input_over };

// A name of 5Ah: the clock reading its search started from and the number after the one made.
struct temporary_name_numbers {
    bool made = false;
    std::uint32_t from_clock = 0;
    std::uint32_t next = 0;
};

// What the machine keeps besides its memory, its host and its CPU, in one record: a machine put
// back to a state it was in takes all of it in one assignment, whatever fields come.
struct machine_state {
    machine_settings settings;

    // State that the real laptop keeps outside RAM.
    std::uint8_t backlight_port = 0x0E;  // last byte written to port FAh
    printer_port_state printer;          // the parallel port's output lines
    bool interrupts_enabled = true;
    std::int64_t clock_offset_seconds = 0;  // machine clock = host clock + offset
    std::shared_ptr<time_source> clock_source = host_time_source();
    unsigned standby_requests_seen = 0;
    kept_settings kept;      // what `t1400 set` keeps in the image; a cold boot leaves them
    interrupt_requests irq;  // the timer's and the keyboard's, not yet taken

    std::vector<refused_call> refused_calls;
    std::vector<host_file_slot> host_files;  // behind the system file table's entries, by number
    std::string console_pending_input;       // rest of a console line not yet read
    std::vector<std::string> console_lines;  // lines entered at the console, the last one DOS's template
    std::vector<running_process> processes;  // the programs running now, innermost last
    program_ending last_ending;              // of the last program exec ran
    // How DOS's last 0Ah line ended.
    console_line_end last_buffered_line_end = console_line_end::entered;
    // DOS aborted a call of the primary shell after a critical error or Ctrl-C, as this says: a
    // process that is its own parent is not ended but goes on at its termination address, the
    // shell's prompt.
    std::optional<exit_type> shell_call_aborted;
    // The machine aborted the primary shell in one of its calls ("divide overflow" in a resident
    // handler): with no parent to go back to, the shell cannot go on.
    std::optional<std::string> shell_handler_failed;
    // A call of the primary shell's own is in progress: a resident handler it runs that the
    // machine stops, with no program around it, cuts the shell off too.
    bool primary_shell_calling = false;
    std::uint64_t programs_started = 0;  // by exec: a call that started none never reached DOS
    drive_state drives;                  // A: and C:, their current directories, A:'s files
    // 5Ah's last name: a call within the same clock reading starts past it, not at the names
    // the calls before it took.
    temporary_name_numbers temporary_names;
};

struct machine : machine_state {
    machine();
    explicit machine(memory::unset_t);  // its memory set by a resume or a boot to come
    ~machine();
    machine(const machine&) = delete;
    machine& operator=(const machine&) = delete;

    memory mem;
    host_io host;
    std::unique_ptr<cpu, cpu_deleter> guest_cpu;  // created on first use
    std::vector<traced_call*> traced_calls;       // the traced calls in progress, innermost last
};

// `m` as `from` is: its memory, its state outside memory, and a CPU with no run in progress.
// The host stays `m`'s. `from` runs nothing.
void restore_machine(machine& m, const machine& from);

// Software interrupt n as an INT n instruction would raise it: through the vector table, so a
// resident program's hook runs first; DOS and BIOS entry points are served by the host.
// False when a resident handler was stopped before it came back.
bool raise_interrupt(machine& m, std::uint8_t vector, cpu_regs& regs);

// The host service behind vector n's entry point (BIOS or DOS stub).
void serve_entry_point(machine& m, std::uint8_t vector, cpu_regs& regs);

// The entry point vector n has at power-on, if the BIOS or DOS serves it.
bool is_entry_point(std::uint8_t vector, std::uint16_t segment, std::uint16_t offset);

void set_interrupts_enabled(machine& m, bool enabled);

// Power on: memory, BIOS and DOS as a cold boot leaves them.
void cold_boot(machine& m);

}  // namespace t1400
