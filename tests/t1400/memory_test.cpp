#include "t1400/memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "t1400/temp_folder.h"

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

// A memory mapped from a file at a page-aligned offset: its bytes are the file's, the pages it
// writes are told apart from those it only reads or never touches, and the file stays as it was.
TEST(memory, mapped_from_a_file_tells_the_pages_it_wrote) {
    test_support::temp_folder folder;
    const std::string path = folder / "pages";
    constexpr off_t offset = 2 * t1400::memory_page_size;
    std::vector<std::uint8_t> bytes(offset + t1400::memory_size);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 4096 + i);
    {
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(::write(out, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(out);
    }
    memory mem(memory::unset);
    ASSERT_TRUE(mem.map_file(::open(path.c_str(), O_RDONLY), offset, {}));
    ASSERT_NE(mem.source(), nullptr);
    EXPECT_EQ(mem.read8(0x12345), bytes[offset + 0x12345]);
    mem.write8(0x03001, 0x55);  // through the ROM's guard
    mem.raw()[0xB8FFF] = 0xAA;  // straight into the bytes, as the CPU's stores go
    mem.load_rom(0xFFFFF, {{0x01}});
    mem.write8(0xFC000 - 1, mem.read8(0xFC000 - 1));  // the same byte again still copies the page

    t1400::page_set expected;
    for (const std::size_t page : {0x03, 0xB8, 0xFF, 0xFB}) expected.set(page);
    EXPECT_EQ(mem.pages_written(), expected);
    EXPECT_EQ(mem.read8(0x03001), 0x55);
    EXPECT_EQ(mem.read8(0x03002), bytes[offset + 0x03002]);

    std::vector<std::uint8_t> after(bytes.size());
    const int in = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::read(in, after.data(), after.size()), static_cast<ssize_t>(after.size()));
    ::close(in);
    EXPECT_EQ(after, bytes);

    mem.power_on(t1400::conventional_ram_end);
    EXPECT_EQ(mem.source(), nullptr);
    EXPECT_EQ(mem.read8(0x12345), 0xFF);
    EXPECT_TRUE(mem.pages_written().all());
}

}  // namespace
