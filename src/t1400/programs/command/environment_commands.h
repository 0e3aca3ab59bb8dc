// The shell's environment (SET, PATH, PROMPT) and the prompt it shows.
#pragma once

#include <string>

#include "t1400/programs/command/shell.h"

namespace t1400::command {

// The value of `name` (upper case) in the shell's environment, empty when it has none.
std::string variable(shell& s, const std::string& name);

// The prompt as PROMPT's $ codes describe it (default $n$g).
std::string prompt_text(shell& s);

// The clock as DATE, TIME and the prompt show it: "Fri 12-25-2026", "14:05:09.12".
std::string date_text(shell& s);
std::string time_text(shell& s);

void command_set(shell& s, const std::string& argument);
void command_path(shell& s, const std::string& argument);
void command_prompt(shell& s, const std::string& argument);

}  // namespace t1400::command
