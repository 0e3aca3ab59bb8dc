// Memory control blocks of the two arenas, read straight from memory.
#pragma once

#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

constexpr std::uint8_t mcb_more = 'M';
constexpr std::uint8_t mcb_last = 'Z';

constexpr std::uint16_t owner_free = 0;
constexpr std::uint16_t owner_dos = 8;  // any other owner: the owning process's PSP segment

// The upper arena's first MCB: the 128K above the video and ROM area that DOS does not use.
constexpr std::uint16_t upper_arena_segment = 0xDC00;

// Fills current_mcb from the header at segment:0000.
void read_mcb(run& r, std::uint16_t segment);

// The low arena's first MCB: the word just before DOS's list of lists.
std::uint16_t first_mcb(run& r);

// Walks the low arena; current_mcb then holds its last block's header.
void last_low_mcb(run& r);

}  // namespace lapmgr
