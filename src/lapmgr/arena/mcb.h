// Memory control blocks of the two arenas, read straight from memory.
#pragma once

#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

constexpr std::uint8_t mcb_more = 'M';
constexpr std::uint8_t mcb_last = 'Z';

constexpr std::uint16_t owner_free = 0;
constexpr std::uint16_t owner_dos = 8;  // any other owner: the owning process's PSP segment

// The header's fields within the MCB's paragraph; bytes 5 to 15 are never touched.
constexpr std::uint16_t mcb_type_at = 0;
constexpr std::uint16_t mcb_owner_at = 1;
constexpr std::uint16_t mcb_size_at = 3;

// The upper arena's first MCB: the 128K above the video and ROM area that DOS does not use.
constexpr std::uint16_t upper_arena_segment = 0xDC00;

// The header at segment:0000, read and written field by field: type byte, owner word, size word.
mcb_record read_header(run& r, std::uint16_t segment);
void write_header(run& r, std::uint16_t segment, const mcb_record& header);

// Fills current_mcb from the header at segment:0000.
void read_mcb(run& r, std::uint16_t segment);

// The low arena's first MCB: the word just before DOS's list of lists.
std::uint16_t first_mcb(run& r);

// Walks the low arena; current_mcb then holds its last block's header.
void last_low_mcb(run& r);

}  // namespace lapmgr
