// Text in memory by segment:offset: what LAPMGR hands DOS in its data segment and reads back,
// and the strings it reads in other processes' environments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lapmgr/platform.h"

namespace lapmgr {

// Writes the bytes of `text` from segment:offset on; adds no terminator.
void write_text(platform& p, std::uint16_t segment, std::uint16_t offset, std::string_view text);

// The zero-terminated string at segment:offset, at most `limit` bytes of it.
std::string read_asciiz(platform& p, std::uint16_t segment, std::uint16_t offset, std::uint16_t limit);

}  // namespace lapmgr
