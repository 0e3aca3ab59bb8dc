// The C runtime's split of the DOS command tail into the words of the argument vector.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lapmgr {

// Own path first, then the words of `tail`: blanks and tabs separate words; a stretch in double
// quotes is part of one word, without the quotes ("" alone is an empty word); a backslash
// directly before a double quote gives a literal double quote; any other backslash is itself.
std::vector<std::string> split_command_tail(std::string_view own_path, std::string_view tail);

// Pointers into `words`, modifiable in place, and a null entry last.
std::vector<char*> argument_pointers(std::vector<std::string>& words);

}  // namespace lapmgr
