// The DOS 3.30 memory arena: the chain of memory control blocks (MCBs) and what INT 21h
// 48h (allocate), 49h (free), 4Ah (resize), 58h (strategy) and process exit do to it.
//
// An MCB is one paragraph: byte 0 'M' (more follow) or 'Z' (last), word 1 the owner (0 free,
// else a PSP segment, 8 for DOS's own configuration block), word 3 the size of the data area
// in paragraphs. The data starts at MCB+1; the next MCB is at MCB+size+1. DOS writes only
// those five bytes: a split leaves bytes 5-15 of the new header as memory held them, and a
// merge leaves the absorbed header in the data area as stale bytes.
//
// The only validity test anywhere is the signature byte; owner and size are never checked.
// Free blocks are merged lazily: by every 48h scan, and by 4Ah behind the block it resizes.
//
// The chain starts at the word DOS keeps just below the list of lists. A block whose size runs
// past FFFFh breaks the chain: DOS's 16-bit sum would wrap its successor into low memory,
// where the chain could run in a circle and DOS would hang. So every walk moves up and ends.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "t1400/cpu_regs.h"
#include "t1400/dos/dos_result.h"
#include "t1400/memory.h"

namespace t1400 {

constexpr std::uint8_t mcb_more = 'M';
constexpr std::uint8_t mcb_last = 'Z';
constexpr std::uint16_t owner_free = 0x0000;
constexpr std::uint16_t owner_dos = 0x0008;  // DOS's own configuration block

constexpr offset_t mcb_type_offset = 0;
constexpr offset_t mcb_owner_offset = 1;
constexpr offset_t mcb_size_offset = 3;

// Allocation strategy byte (58h): 0 first fit, 1 best fit, any other value last fit.
constexpr std::uint8_t strategy_first_fit = 0;
constexpr std::uint8_t strategy_best_fit = 1;

// 48h. Scans the whole chain from the head, merging each free block with the free blocks
// behind it before measuring it, and takes the first, best (smallest, earliest on a tie) or
// last block that fits. First and best fit use the low end of the block, last fit the high
// end. Gives the block's segment. Error 7 on a bad signature (merges done so far stay); error 8
// with `largest` = the biggest free block after this scan's merging.
dos_result<segment_t> arena_allocate(memory& mem, std::uint16_t paragraphs, std::uint8_t strategy, std::uint16_t owner);

// 49h. Checks only the signature at block-1 (error 9) and sets its owner to 0: no merging, no
// owner check, so a free block or a stale absorbed header can be freed too. Gives block-1.
dos_result<segment_t> arena_free(memory& mem, segment_t block);

// 4Ah. Checks the signature at block-1 (error 7), then always merges the free blocks behind
// it (error 7 on a bad signature among them). Too big: error 8, `largest` = the merged size,
// and the block keeps that merged size and its owner. Otherwise it is cut to `paragraphs`
// like a first fit, the rest becoming a free block, and its owner becomes `owner`. Gives block.
dos_result<segment_t> arena_resize(memory& mem, segment_t block, std::uint16_t paragraphs, std::uint16_t owner);

// The five bytes of a header; the rest of its paragraph stays as memory held it.
void write_mcb(memory& mem, segment_t mcb, std::uint8_t type, std::uint16_t owner, std::uint16_t size);

// Process exit: every block of `owner` in the whole chain becomes free. No merging; a bad
// signature ends the walk silently.
void arena_release_owner(memory& mem, std::uint16_t owner);

struct mcb_info {
    segment_t segment = 0;  // of the MCB; the data starts one paragraph higher
    std::uint8_t type = 0;
    std::uint16_t owner = 0;
    std::uint16_t size = 0;
};

// The header at `mcb`, as memory holds it, and its owner word alone.
mcb_info read_mcb(const memory& mem, segment_t mcb);
void set_mcb_owner(memory& mem, segment_t mcb, std::uint16_t owner);

// The header of the block whose memory starts at `block` (a PSP, an environment).
constexpr segment_t mcb_of(segment_t block) { return static_cast<segment_t>(block - 1); }

enum class chain_end {
    last_block,     // the walk reached the 'Z' block
    bad_signature,  // the header at `stopped_at` is neither 'M' nor 'Z'
    past_ffffh,     // the 'M' block at `stopped_at` runs past FFFFh, where no header can follow
};

struct arena_listing {
    std::vector<mcb_info> blocks;  // the headers of the chain, in chain order, up to where it broke
    chain_end end = chain_end::last_block;
    segment_t stopped_at = 0;  // where it broke: a header not in `blocks`
};

// Where DOS's chain is damaged, if it is: a header that is neither 'M' nor 'Z', a size running
// past FFFFh, or a last block that ends neither at the end of conventional RAM nor at the top of the upper 128K.
std::optional<segment_t> arena_damage(const memory& mem);

// The chain as it stands, read without changing anything: DOS's, or one from any first MCB.
arena_listing arena_blocks(const memory& mem);
arena_listing arena_blocks_from(const memory& mem, segment_t first);

// Whether the upper 128K holds a chain of its own: its first paragraph is an 'M' or 'Z' header.
bool upper_arena_set_up(const memory& mem);

// The block of DOS's chain whose header carries the chain on into the upper 128K, as LAPMGR's
// bridge does for the length of a load; none when the chain stays below it.
std::optional<segment_t> bridge_into_upper_ram(const arena_listing& dos_chain);

// The upper 128K's own chain where it stands apart from DOS's; none where it is not set up or
// a bridge makes its blocks part of DOS's chain.
arena_listing upper_chain_apart(const memory& mem, const arena_listing& dos_chain);

// INT 21h on registers, reading the current PSP and the strategy from DOS's variables.
// Success: CF=0 and AX as each function leaves it; failure: CF=1, AX = the error code.
void dos_allocate(memory& mem, cpu_regs& r);             // 48h: BX paragraphs -> AX segment; error 8 sets BX
void dos_free(memory& mem, cpu_regs& r);                 // 49h: ES block -> AX = ES-1
void dos_resize(memory& mem, cpu_regs& r);               // 4Ah: ES block, BX paragraphs -> AX = ES; error 8 sets BX
void dos_allocation_strategy(memory& mem, cpu_regs& r);  // 58h: AL 0 get -> AX, AL 1 set from BL

}  // namespace t1400
