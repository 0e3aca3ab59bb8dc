// Memory as a load leaves it, shown as text for golden files, and low arenas shaped for the
// loader's checks of their last block.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lapmgr/arena/arena_fixture.h"
#include "support/arena_text.h"
#include "t1400/dos/arena.h"
#include "t1400/dos/dos_vars.h"
#include "t1400/machine.h"

namespace lapmgr_test {

// The low arena's chain (it runs on into the upper arena while a bridge stands at its top), the
// upper arena's chain from DC00h, the header of conventional memory's last paragraph (9FFEh on
// a 640 KB laptop), where a load puts its bridge, and DOS's allocation strategy.
inline std::string memory_report(const t1400::machine& m) {
    std::string report = "low arena:\n";
    const t1400::arena_listing low = t1400::arena_blocks(m.mem);
    for (const t1400::mcb_info& block : low.blocks) report += test_support::mcb_line(m.mem, block.segment);
    if (low.end != t1400::chain_end::last_block) report += test_support::mcb_line(m.mem, low.stopped_at);

    report += "upper arena:\n";
    for (const t1400::segment_t at : upper_arena_chain(m.mem)) report += test_support::mcb_line(m.mem, at);

    const auto top_header = static_cast<t1400::segment_t>(m.mem.conventional_end() - 2);
    char label[16];
    std::snprintf(label, sizeof label, "at %04X:\n", top_header);
    report += label + test_support::mcb_line(m.mem, top_header);
    report += "strategy: " + std::to_string(t1400::allocation_strategy(m)) + "\n";
    return report;
}

// What a run printed, then the memory it left behind: the text of the load tests' golden files.
inline std::string output_and_memory(const std::string& out, const t1400::machine& m) {
    return out + "\n--- memory afterwards ---\n" + memory_report(m);
}

struct top_block {
    std::uint16_t owner = 0;
    std::uint16_t size = 0;
};

// Cuts `blocks`, in this order, from the end of the low arena's last (free) block, so that the
// last of them ends at the end of conventional memory; the free block keeps what is left in front of them.
inline void place_at_top(t1400::machine& m, const std::vector<top_block>& blocks) {
    const t1400::segment_t free_block = t1400::arena_blocks(m.mem).blocks.back().segment;
    unsigned taken = 0;
    for (const top_block& block : blocks) taken += block.size + 1u;
    write_mcb(m.mem, free_block, 'M', 0, static_cast<std::uint16_t>(m.mem.conventional_end() - free_block - 1 - taken));
    auto at = static_cast<t1400::segment_t>(m.mem.conventional_end() - taken);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        write_mcb(m.mem, at, i + 1 == blocks.size() ? 'Z' : 'M', blocks[i].owner, blocks[i].size);
        at = static_cast<t1400::segment_t>(at + blocks[i].size + 1);
    }
}

}  // namespace lapmgr_test
