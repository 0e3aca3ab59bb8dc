// The guest's own reads, writes and fetches follow the memory's rules at every region edge:
// RAM stores, the empty regions and the ROM ignore writes, the standby request bytes are
// watched, and addresses wrap at 1 MiB.
#include <gtest/gtest.h>

#include "t1400/cpu/cpu.h"
#include "t1400/cpu/guest_fixture.h"

namespace {

using namespace cpu_test_support;
using t1400::cpu_regs;
using t1400::run_outcome;

TEST(guest_memory, word_accesses_at_region_edges_and_fetches_past_1_mib_wrap) {
    booted_machine m;
    t1400::memory& mem = m->mem;
    mem.write8(0x00600, 0xF4);  // HLT, for the far jump to FFFF:0610
    const std::uint8_t rom_first = mem.read8(0xFC000);
    const std::uint16_t wrapped_word = static_cast<std::uint16_t>(mem.read8(0xFFFFF) | mem.read8(0x00000) << 8);
    const std::uint16_t first_word = mem.read16(0x00000);
    mem.standby_request_written = false;

    cpu_regs start = load_fixture(*m, "region_edges");
    const run_outcome outcome = t1400::cpu_run_program(*m, start);
    EXPECT_EQ(outcome.why, run_outcome::reason::halted);
    EXPECT_EQ(outcome.cs, 0xFFFF);
    EXPECT_EQ(outcome.ip, 0x0610);

    EXPECT_EQ(mem.read8(0x9FFFE), 0x78);
    EXPECT_EQ(mem.read8(0x9FFFF), 0x34);
    EXPECT_EQ(mem.read8(0xA0000), 0xFF) << "the empty region";
    EXPECT_EQ(mem.read8(0xFBFFF), 0xBC);
    EXPECT_EQ(mem.read8(0xFC000), rom_first) << "the ROM";
    EXPECT_EQ(mem.read8(0x004FF), 0xF0);
    EXPECT_EQ(mem.read8(0x00500), 0xDE);
    EXPECT_TRUE(mem.standby_request_written);
    EXPECT_EQ(fixture_word(*m, 0x102), wrapped_word);
    EXPECT_EQ(fixture_word(*m, 0x104), first_word);
}

// A laptop with less RAM tells a program its size, and its writes past the end are lost, on
// the path that takes plain RAM writes without a look as on the other.
TEST(guest_memory, writes_past_the_end_of_conventional_memory_are_lost) {
    for (const unsigned kilobytes : {640u, 512u, 256u}) {
        SCOPED_TRACE(kilobytes);
        booted_machine m(kilobytes);
        cpu_regs start = load_fixture(*m, "memory_end");
        EXPECT_EQ(t1400::cpu_run_program(*m, start).why, run_outcome::reason::halted);
        const t1400::linear_t end = kilobytes * 1024;
        EXPECT_EQ(fixture_word(*m, 0x102), kilobytes);
        EXPECT_EQ(m->mem.read16(end - 3), 0x5678);
        EXPECT_EQ(m->mem.read8(end - 1), 0x34);
        EXPECT_EQ(m->mem.read8(end), 0xFF);
    }
}

}  // namespace
