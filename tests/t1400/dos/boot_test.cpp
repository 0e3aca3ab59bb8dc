// A cold boot on each size of conventional memory: the BIOS counts it, and DOS's arena and the
// primary shell's PSP end where it ends.
#include <gtest/gtest.h>

#include "t1400/dos/arena.h"
#include "t1400/dos/psp.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace {

using namespace t1400;

TEST(cold_boot, ends_dos_arena_at_the_end_of_conventional_memory) {
    for (const unsigned kilobytes : {640u, 512u, 256u}) {
        SCOPED_TRACE(kilobytes);
        machine m;
        m.settings.memory_kb = kilobytes;
        cold_boot(m);
        const segment_t end = conventional_end_of(kilobytes);
        EXPECT_EQ(m.mem.conventional_end(), end);
        EXPECT_EQ(m.mem.read16(layout::bios_data_segment, layout::bda_memory_kb), kilobytes);
        cpu_regs r;
        raise_interrupt(m, 0x12, r);
        EXPECT_EQ(r.ax, kilobytes) << "INT 12h";

        const arena_listing chain = arena_blocks(m.mem);
        ASSERT_EQ(chain.end, chain_end::last_block);
        const mcb_info& last = chain.blocks.back();
        EXPECT_EQ(last.owner, owner_free);
        EXPECT_EQ(last.segment + last.size + 1u, end);
        EXPECT_EQ(arena_damage(m.mem), std::nullopt);
        EXPECT_EQ(m.mem.read16(layout::boot_shell_psp, psp::memory_top), end);
        EXPECT_EQ(m.mem.read8(end, 0), 0xFF) << "no RAM behind it";
    }
}

}  // namespace
