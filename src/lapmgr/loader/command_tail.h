// The DOS command tail that a launched program receives: its parameters, each after one blank.
#pragma once

#include <cstddef>
#include <string>

namespace lapmgr {

constexpr std::size_t command_tail_text_limit = 126;

// The text from the words of `args` after the first (the program word). Stops at the first
// empty word and at the first word that would take the text past 126 bytes.
std::string command_tail_text(char** args);

}  // namespace lapmgr
