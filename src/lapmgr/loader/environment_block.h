// The environment a launched program receives: a copy of LAPMGR's own strings, then the count
// word 0001h and the program's full path, as DOS 3 records a program's name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lapmgr/platform.h"

namespace lapmgr {

constexpr std::size_t environment_block_limit = 8192;  // the block stays below this

// LAPMGR's environment strings, each with its zero byte, without the empty string that ends
// the list. Read from the segment at PSP:2Ch; at most environment_block_limit bytes of it.
std::string own_environment_strings(platform& p);

// The value of variable `name` in `strings` (as own_environment_strings gives them), or empty.
std::string_view environment_value(std::string_view strings, std::string_view name);

// The whole block for the program at `full_path`; none when it would take 8192 bytes or more.
std::optional<std::string> environment_block(std::string_view strings, std::string_view full_path);

}  // namespace lapmgr
