// MAP: every block of the low arena and, when programs were loaded there, of the upper arena,
// with owner, command line, hooked interrupts and each arena's available memory.
#pragma once

#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

void show_memory_map(run& r);

// The column heading, one line per block of the arena whose first MCB is `first_segment`, and
// the arena's total of available memory.
void show_arena(run& r, std::uint16_t first_segment);

}  // namespace lapmgr
