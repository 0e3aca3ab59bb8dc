// COMMAND.COM: the laptop's shell, native. It reads command lines from standard input (a
// terminal or a pipe) or from batch files, runs its internal commands and starts programs
// through 4B00h.
#pragma once

#include <cstdint>
#include <string>

#include "t1400/programs/native.h"

namespace t1400 {

struct machine;

// The shell as a program on drive A: (a child shell: EXIT ends it).
const native_program& command_com_program();

// The primary shell at its prompt, until its input ends or EXIT. Gives the last program's
// return code.
std::uint8_t run_primary_shell(machine& m);

// What the primary shell did with one command word from the host.
struct shell_run {
    bool found = false;       // a .COM, .EXE or .BAT file of that name
    bool started = false;     // DOS loaded it (a batch file: it ran)
    bool batch = false;       // a .BAT file, which need start no program
    std::uint8_t code = 0;    // its return code; a batch file's: its last program's
    std::uint16_t error = 0;  // exec's DOS error when it did not start
};

// The primary shell runs `word` with `tail` as it runs a command word typed at its prompt, but
// with the tail taken as it stands (no redirection, no pipe).
shell_run run_primary_command(machine& m, const std::string& word, const std::string& tail);

// The primary shell runs C:\AUTOEXEC.BAT, when there is one, as DOS's start-up does.
void run_autoexec(machine& m);

}  // namespace t1400
