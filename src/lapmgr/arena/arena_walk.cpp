#include "lapmgr/arena/arena_walk.h"

#include "lapmgr/arena/mcb.h"

namespace lapmgr {

namespace {

// More blocks than 640K and the upper 128K could hold in any arena that DOS or LAPMGR built;
// only a chain of garbage gets this far.
constexpr unsigned most_blocks = 4096;

bool chain_damaged(run& r, std::uint16_t at) {
    out_printf(r.machine, "  Memory chain damaged at %04X\n", unsigned{at});
    return false;
}

}  // namespace

arena_walk begin_walk(run& r, std::uint16_t first_segment) {
    r.current_mcb.type = 0;
    return arena_walk{first_segment};
}

bool next_block(run& r, arena_walk& walk) {
    if (r.current_mcb.type == mcb_last) return false;
    // A size running past FFFFh would wrap the next MCB around into low memory.
    if (walk.next > 0xFFFF) return chain_damaged(r, walk.block);
    const auto segment = static_cast<std::uint16_t>(walk.next);
    if (walk.blocks_read == most_blocks) return chain_damaged(r, segment);

    read_mcb(r, segment);
    if (r.current_mcb.type != mcb_more && r.current_mcb.type != mcb_last) {
        return chain_damaged(r, segment);
    }
    ++walk.blocks_read;
    walk.block = segment;
    walk.next = std::uint32_t{segment} + r.current_mcb.size + 1;
    return true;
}

}  // namespace lapmgr
