// An environment block: NAME=value strings, each ended by a zero byte, and one more zero
// after the last; in a copy exec made, the count word 1 and the program's full path follow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "t1400/memory.h"

namespace t1400 {

// The strings' bytes up to and including the second of the first two zero bytes in a row,
// where the count word follows; nothing when they run past DOS's 32K.
std::optional<std::uint16_t> environment_length(const memory& mem, segment_t environment);

// The program's path behind the count word; empty for no environment or no count word of 1.
std::string environment_program_path(const memory& mem, segment_t environment);

}  // namespace t1400
