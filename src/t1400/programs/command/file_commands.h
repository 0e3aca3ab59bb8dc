// The internal commands that work on files and directories.
#pragma once

#include <string>

#include "t1400/programs/command/shell.h"

namespace t1400::command {

void command_dir(shell& s, const std::string& argument);
void command_type(shell& s, const std::string& argument);
void command_copy(shell& s, const std::string& argument);
void command_del(shell& s, const std::string& argument);
void command_ren(shell& s, const std::string& argument);
void command_md(shell& s, const std::string& argument);
void command_rd(shell& s, const std::string& argument);
void command_cd(shell& s, const std::string& argument);
void command_vol(shell& s, const std::string& argument);

// The words of an argument, split at blanks, tabs, commas and semicolons.
std::vector<std::string> words_of(const std::string& argument);

}  // namespace t1400::command
