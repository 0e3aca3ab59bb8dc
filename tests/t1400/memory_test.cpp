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

}  // namespace
