#include "lapmgr/arena/arena_walk.h"

#include "lapmgr/arena/mcb.h"

namespace lapmgr {

namespace {

// The upper 128K ends below the BIOS ROM; any other arena where segments end, since a size
// running past FFFFh would wrap the next MCB around into low memory. Every block lies above
// the one before, so a walk meets at most one block per paragraph and cannot run in a circle.
constexpr std::uint32_t upper_arena_end = upper_arena_segment + 0x2000;
constexpr std::uint32_t segments_end = 0x10000;

bool chain_damaged(run& r, std::uint16_t at) {
    out_printf(r.machine, "  Memory chain damaged at %04X\n", unsigned{at});
    return false;
}

}  // namespace

arena_walk begin_walk(run& r, std::uint16_t first_segment) {
    r.current_mcb.type = 0;
    return arena_walk{first_segment, first_segment == upper_arena_segment ? upper_arena_end : segments_end};
}

bool next_block(run& r, arena_walk& walk) {
    if (r.current_mcb.type == mcb_last) return false;
    const auto segment = static_cast<std::uint16_t>(walk.next);
    read_mcb(r, segment);
    const std::uint8_t type = r.current_mcb.type;
    if (type != mcb_more && type != mcb_last) return chain_damaged(r, segment);
    // Past its memory: the next MCB, which must lie inside the arena when more blocks follow.
    const std::uint32_t behind = std::uint32_t{segment} + r.current_mcb.size + 1;
    if (behind > walk.end || (type == mcb_more && behind == walk.end)) return chain_damaged(r, segment);
    walk.block = segment;
    walk.next = behind;
    return true;
}

}  // namespace lapmgr
