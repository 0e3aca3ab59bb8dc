// The internal commands about the machine and DOS's switches: VER, CLS, DATE, TIME, BREAK, VERIFY.
#pragma once

#include <string>

#include "t1400/programs/command/shell.h"

namespace t1400::command {

void command_ver(shell& s);
void command_cls(shell& s);
void command_date(shell& s, const std::string& argument);
void command_time(shell& s, const std::string& argument);
void command_break(shell& s, const std::string& argument);
void command_verify(shell& s, const std::string& argument);

}  // namespace t1400::command
