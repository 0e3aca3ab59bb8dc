// LAPMGR's one catalogue of failures and the one report that shows them.
#pragma once

#include <array>
#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

// Indices 0 and 10 are raised by no command; ERRMSG still lists them.
constexpr std::array<const char*, 12> error_table = {
    "General Error",
    "Unable to set memory allocation strategy",
    "Unable to resize last block in lower memory",
    "Unable to allocate block at end of lower memory",
    "Unable to allocate remaining free lower memory",
    "No free memory block at top of lower memory",
    "Not enough free memory at top of lower memory",
    "Unable to deallocate low memory",
    "Ramdrive or other software installed in upper 128K",
    "Load failure",
    "Error getting interrupt handler address from DOS",
    "Unable to get computer to go into Standby Mode....",
};

// The indices that commands raise, named by what failed.
constexpr std::int16_t strategy_not_set = 1;
constexpr std::int16_t last_block_not_resized = 2;
constexpr std::int16_t top_paragraph_not_allocated = 3;
constexpr std::int16_t free_memory_not_allocated = 4;
constexpr std::int16_t last_block_not_free = 5;
constexpr std::int16_t last_block_too_small = 6;
constexpr std::int16_t low_memory_not_released = 7;
constexpr std::int16_t upper_128k_in_use = 8;
constexpr std::int16_t load_failed = 9;
constexpr std::int16_t standby_failed = 11;

// Prints the report where the cursor stands and ends the process with exit code 0, undoing
// nothing the caller changed. `index` is one of the table's (not checked); `code` is the DOS
// error code, 0 for a failed check, or the number of Standby tries.
[[noreturn]] void report_error(run& r, std::int16_t index, std::uint16_t code);

// ERRMSG: the catalogue, index by index, on a cleared screen.
void list_error_messages(run& r);

}  // namespace lapmgr
