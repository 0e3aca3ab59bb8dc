// How COMMAND.COM runs a command line: pipes through temporary files, redirections through
// DOS's handle functions, internal commands, and programs and batch files found on disk.
#pragma once

#include <optional>
#include <string>

#include "t1400/programs/command/shell.h"

namespace t1400::command {

// One command line as typed or read from a batch file.
void run_line(shell& s, const std::string& line);

// One command, its redirections already in place. `called`: by CALL, so that a batch file it
// names runs nested and comes back to the one calling it.
void run_command(shell& s, const std::string& text, bool called = false);

// The file a command word names: .COM, .EXE and .BAT, in this order, in the directory the word
// names (or the current one), then, for a word without a directory, along PATH.
std::optional<std::string> find_program(shell& s, const std::string& word);

// Runs a program or batch file that find_program found; `word` is the command word as typed.
void run_program_file(shell& s, const std::string& path, const std::string& word, const std::string& tail, bool called);

// The shell's work: batch lines while a batch file runs, else command lines from standard
// input, each after the prompt while echo is on; until EXIT or the end of input.
void shell_loop(shell& s);

}  // namespace t1400::command
