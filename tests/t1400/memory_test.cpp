#include "t1400/memory.h"

#include <gtest/gtest.h>

namespace {

using t1400::memory;

constexpr t1400::segment_t segment = 0x1000;

// A text that runs past offset FFFFh goes on at offset 0000h of its segment, not into the next one.
TEST(memory_text, wraps_inside_its_segment) {
    memory mem;
    t1400::write_asciiz(mem, segment, 0xFFFE, "ABCD");
    EXPECT_EQ(mem.read8(segment, 0xFFFE), 'A');
    EXPECT_EQ(mem.read8(segment, 0x0000), 'C');
    EXPECT_EQ(mem.read8(segment, 0x0002), 0);
    EXPECT_EQ(mem.read8(t1400::to_linear(segment, 0xFFFF) + 1), 0xFF);  // 2000:0000 keeps its power-on byte
    EXPECT_EQ(t1400::read_asciiz(mem, segment, 0xFFFE, 16), "ABCD");
}

TEST(memory_text, reads_up_to_the_zero_or_the_limit) {
    memory mem;
    mem.write8(segment, 0x0109, 'X');
    t1400::write_text(mem, segment, 0x0100, std::string_view("NAME\0REST", 9));
    EXPECT_EQ(mem.read8(segment, 0x0109), 'X');  // no zero of its own behind the text
    EXPECT_EQ(t1400::read_asciiz(mem, segment, 0x0100, 16), "NAME");
    EXPECT_EQ(t1400::read_asciiz(mem, segment, 0x0100, 3), "NAM");
}

// A laptop with less RAM has nothing from its end up to A000h: like the holes, it reads FFh
// and drops writes, while the RAM below it and the video memory above work as ever.
TEST(memory, ram_ends_where_the_laptop_has_none) {
    for (const unsigned kilobytes : {640u, 512u, 256u}) {
        SCOPED_TRACE(kilobytes);
        memory mem;
        mem.power_on(t1400::conventional_end_of(kilobytes));
        const t1400::linear_t end = kilobytes * 1024;
        mem.write16(end - 1, 0x1234);
        EXPECT_EQ(mem.read16(end - 1), 0xFF34);
        EXPECT_EQ(mem.region_at(end - 1), t1400::region::ram);
        EXPECT_EQ(mem.region_at(end), t1400::region::none);
        EXPECT_EQ(mem.region_at(0x9FFFF), kilobytes == 640 ? t1400::region::ram : t1400::region::none);
        mem.write8(0xB8000, 0x41);
        EXPECT_EQ(mem.read8(0xB8000), 0x41);
    }
}

}  // namespace
