// What the primary shell does at its prompt for one command line: run a program with a command
// tail, standard output going where the host's goes, and take its return code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "t1400/dos/dos_result.h"
#include "t1400/programs/command_com.h"

namespace t1400 {

struct machine;

// The command tail for these words, written so that LAPMGR's start-up splits it back into the
// same words: a double quote is written as \", a word with blanks or tabs, or an empty one, goes
// inside double quotes, with any backslashes it ends in placed after the closing quote (inside,
// they would turn that quote into a literal one).
// Empty when the text would not fit DOS's 126 bytes.
std::optional<std::string> build_command_tail(const std::vector<std::string>& words);

// Runs `program_path` from the shell whose PSP is the current one, as its 4B00h call; the
// parameter block, tail and FCBs go into the shell's own work area (PSP:0400h-0DFFh).
// Gives the program's exit code, or the DOS error of exec when it refused.
dos_result<std::uint8_t> exec_from_shell(machine& m, const std::string& program_path, const std::string& tail);

// Runs `program_path` (e.g. "A:\\LAPMGR.EXE") from the primary shell, with handle 1 going to the
// host's standard output when that is redirected. Gives the program's exit code, or the DOS
// error of exec when it refused.
dos_result<std::uint8_t> run_from_shell(machine& m, const std::string& program_path, const std::string& tail);

// The program or batch file `word` names, run from the primary shell as its prompt finds a
// command word, with handle 1 going to the host's standard output when that is redirected.
shell_run run_command_from_shell(machine& m, const std::string& word, const std::string& tail);

// The primary shell runs C:\AUTOEXEC.BAT, when there is one, as DOS's start-up does at a cold boot.
void run_start_up_batch(machine& m);

// What in the machine keeps exec from starting programs, as a clause of the host's message:
// "the chain of memory blocks is damaged at 0B7A", or, when the call never reached DOS, "INT
// 21h is hooked by a handler at 1234:0100 that did not pass the call on". Empty when the
// machine shows neither.
std::string exec_trouble(const machine& m, bool reached_dos);

// The primary shell's prompt, reading command lines from standard input until it ends or EXIT.
// Gives the last program's return code.
std::uint8_t run_shell_prompt(machine& m);

}  // namespace t1400
