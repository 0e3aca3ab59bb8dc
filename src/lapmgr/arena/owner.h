// Who owns an arena block, as the memory map shows it.
#pragma once

#include <array>
#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

// Zero-terminated, at most 127 characters.
using owner_text = std::array<char, 128>;

struct owner_texts {
    owner_text owner_name{};
    owner_text command_line{};
};

// Free, DOS, a program by the path in its environment with its command tail, or the shell.
// Any other owner value is read as a PSP segment, whatever memory is there.
void describe_owner(run& r, std::uint16_t owner, owner_texts& texts);

}  // namespace lapmgr
