// The exit statuses of lapmgr and t1400: a DOS program's return code, or one of these. A
// program may return any of 0-255 itself; the line on stderr tells the two apart. lapmgr gives
// each of them but 127: LAPMGR.EXE is a program too, stopped as any other when a resident handler
// of one of its calls fails.
#pragma once

#include <cstdint>

#include "t1400/dos/process.h"

namespace app::exit_status {

constexpr int host_error = 1;        // the machine could not be run: image, settings, host files
constexpr int command_line = 2;      // the host command line: unknown command, too long, no CP437 form
constexpr int never_ran = 125;       // the call to start it, or its own exit, never reached DOS
constexpr int not_started = 126;     // DOS refused to load the program
constexpr int not_found = 127;       // no .COM, .EXE or .BAT file of that name
constexpr int control_c = 130;       // ended by Ctrl-C, in DOS or on the host, or by DOS's divide overflow
constexpr int critical_error = 131;  // ended by DOS after a critical error (Abort)
constexpr int budget = 132;          // stopped: its instruction or time budget was used up
constexpr int invalid_opcode = 133;  // stopped: an invalid opcode
constexpr int halted = 134;          // stopped: HLT with interrupts off
constexpr int cpu_fault = 135;       // stopped: interrupt calls nested too deeply
constexpr int not_shown = 136;       // a key script's {wait-for}: the screen did not show its text in time

// The status for a program that ran: its return code unless it did not end by itself.
int of_program(std::uint8_t return_code, const t1400::program_ending& ending);

}  // namespace app::exit_status
