// The views of t1400's memory on a booted machine with a resident program in an upper chain
// laid out by hand, whole and damaged.
#include "t1400/views/memory_views.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>

#include "support/golden.h"
#include "t1400/dos/arena.h"
#include "t1400/dos/psp.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/views/memory_picture.h"
#include "t1400/views/snapshots.h"

namespace t1400 {
namespace {

constexpr segment_t resident_psp = upper_ram_segment + 1;
constexpr segment_t resident_environment = upper_ram_segment + 0x12;

// DC00: the resident's program block (its PSP at DC01), DC11: its environment, then free.
std::unique_ptr<machine> machine_with_a_resident() {
    auto m = std::make_unique<machine>();
    cold_boot(*m);
    memory& mem = m->mem;
    write_mcb(mem, upper_ram_segment, mcb_more, resident_psp, 0x10);
    write_mcb(mem, resident_environment - 1, mcb_more, resident_psp, 0x04);
    write_mcb(mem, resident_environment + 4, mcb_last, owner_free, static_cast<std::uint16_t>(0x1FFF - 0x17));
    write_fixed_psp_fields(mem, resident_psp);
    mem.write16(resident_psp, psp::parent, layout::boot_shell_psp);
    mem.write16(resident_psp, psp::environment, resident_environment);
    write_text(mem, resident_environment, 0, std::string_view("PATH=C:\\\0\0\x01\0", 12));
    write_asciiz(mem, resident_environment, 12, "C:\\TSR.COM");
    const auto set_vector = [&](std::uint8_t vector, segment_t segment, offset_t offset) {
        mem.write16(0, static_cast<offset_t>(4 * vector), offset);
        mem.write16(0, static_cast<offset_t>(4 * vector + 2), segment);
    };
    set_vector(0x60, resident_psp, 0x0050);
    set_vector(0x61, video_ram_segment, 0);
    set_vector(0x62, 0x5000, 0);  // in DOS's big free block
    set_vector(0x63, 0xA000, 0);  // no memory there
    return m;
}

TEST(memory_views, blocks_and_vectors_name_their_owners) {
    auto m = machine_with_a_resident();
    test_support::expect_golden(
        blocks_text(m->mem) + "\n" + vectors_text(m->mem, 0x1C, 0x22) + vectors_text(m->mem, 0x60, 0x63),
        "t1400/views/golden/resident_in_upper.txt");
    EXPECT_EQ(resident_programs(*m), std::vector<std::string>{"C:\\TSR.COM"});
}

TEST(memory_views, a_damaged_chain_is_named_where_it_breaks) {
    auto m = machine_with_a_resident();
    m->mem.write8(layout::boot_shell_psp + layout::boot_shell_paragraphs, mcb_type_offset, 'X');
    // The environment's block runs past the end of the 1 MiB.
    write_mcb(m->mem, resident_environment - 1, mcb_more, resident_psp,
              static_cast<std::uint16_t>(upper_ram_segment - resident_environment));
    test_support::expect_golden(blocks_text(m->mem) + "\n" + vectors_text(m->mem, 0x60, 0x60),
                                "t1400/views/golden/damaged_chains.txt");
}

TEST(memory_views, peek_shows_hex_and_code_page_437_and_wraps_in_the_segment) {
    memory mem;
    write_text(mem, 0x1000, 0xFFFC, std::string_view("A\x01\xC9\xCD\xBB\x00\x7F", 7));
    EXPECT_EQ(peek_text(mem, 0x1000, 0xFFF8, 0x13),
              "1000:FFF8  FF FF FF FF 41 01 C9 CD-BB 00 7F FF FF FF FF FF  \u00a0\u00a0\u00a0\u00a0A☺╔═╗ ⌂\u00a0\u00a0"
              "\u00a0\u00a0\u00a0\n"
              "1000:0008  FF FF FF                                         \u00a0\u00a0\u00a0\n");
}

// Each block's rectangle, by its MCB, as the picture draws it: its top and height in pixels.
struct drawn_block {
    double top = 0;
    double height = 0;
};

std::map<std::string, drawn_block> block_rectangles(const std::string& svg) {
    std::map<std::string, drawn_block> blocks;
    const std::regex rectangle(
        R"re(<rect [^>]*y="([0-9.]+)" [^>]*height="([0-9.]+)"[^>]* class="block" data-mcb="([0-9A-F]{4})"/>)re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), rectangle), end; it != end; ++it)
        blocks[(*it)[3]] = {std::stod((*it)[1]), std::stod((*it)[2])};
    return blocks;
}

std::vector<std::string> labels(const std::string& svg) {
    std::vector<std::string> texts;
    const std::regex text(R"re(<text [^>]*>([^<]*)</text>)re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), text), end; it != end; ++it) texts.push_back((*it)[1]);
    return texts;
}

TEST(memory_picture, every_block_of_both_chains_is_drawn_to_scale_and_labelled) {
    auto m = machine_with_a_resident();
    const std::string svg = memory_svg(m->mem);
    test_support::expect_golden(svg, "t1400/views/golden/resident_in_upper.svg");
    const auto drawn = block_rectangles(svg);
    const auto texts = labels(svg);
    constexpr double pixels_per_paragraph = 1.0 / 32;  // 2 pixels a kilobyte
    std::size_t blocks = 0;
    for (const arena_listing& chain : {arena_blocks(m->mem), arena_blocks_from(m->mem, upper_ram_segment)}) {
        for (const mcb_info& block : chain.blocks) {
            ++blocks;
            char mcb[5];
            std::snprintf(mcb, sizeof mcb, "%04X", block.segment);
            ASSERT_TRUE(drawn.contains(mcb)) << mcb;
            EXPECT_NEAR(drawn.at(mcb).height, (block.size + 1) * pixels_per_paragraph, 1e-4) << mcb;
            EXPECT_NEAR(drawn.at(mcb).top - drawn.at("0B7A").top,
                        (block.segment - layout::boot_first_mcb) * pixels_per_paragraph, 1e-4)
                << mcb;
        }
    }
    EXPECT_EQ(drawn.size(), blocks);
    for (const char* label :
         {"0B7A DOS, 8.0 KB", "0D7C COMMAND.COM, 3.6 KB", "DC00 C:\\TSR.COM, 256 bytes", "DC11 C:\\TSR.COM, 64 bytes",
          "DC16 free, 127.6 KB", "video memory (CGA text)", "BIOS ROM"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
    EXPECT_EQ(svg.find("class=\"bridge\""), std::string::npos);
}

TEST(memory_picture, the_bridge_is_drawn_while_it_joins_the_chains) {
    auto m = machine_with_a_resident();
    const segment_t last = arena_blocks(m->mem).blocks.back().segment;
    write_mcb(m->mem, last, mcb_more, owner_free, static_cast<std::uint16_t>(conventional_ram_end - 2 - last - 1));
    write_mcb(m->mem, conventional_ram_end - 2, mcb_more, owner_dos,
              static_cast<std::uint16_t>(upper_ram_segment - conventional_ram_end + 1));
    const std::string svg = memory_svg(m->mem);
    test_support::expect_golden(svg, "t1400/views/golden/bridged.svg");
    EXPECT_NE(svg.find("class=\"bridge\""), std::string::npos);
    EXPECT_TRUE(block_rectangles(svg).contains("9FFE"));
    EXPECT_TRUE(block_rectangles(svg).contains("DC16"));
}

}  // namespace
}  // namespace t1400
