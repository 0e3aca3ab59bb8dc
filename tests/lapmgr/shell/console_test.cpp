// The console as LAPMGR finds it: the video mode it starts in and the attribute it blanks with.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "t1400/cpu_regs.h"
#include "t1400/layout.h"

namespace {

using t1400::layout::bda_video_mode;
using t1400::layout::bios_data_segment;
using t1400::layout::video_segment;

void set_video_mode(t1400::machine& m, std::uint8_t mode) {
    t1400::cpu_regs regs;
    regs.ax = mode;
    t1400::raise_interrupt(m, 0x10, regs);
}

struct mode_case {
    std::uint8_t mode_before;
    std::uint8_t mode_after;
    const char* golden;
};

void PrintTo(const mode_case& c, std::ostream* os) { *os << "mode " << int{c.mode_before}; }

class video_mode_test : public testing::TestWithParam<mode_case> {};

TEST_P(video_mode_test, is_text_before_anything_is_printed) {
    auto laptop = test_support::booted_laptop(true);
    set_video_mode(*laptop.machine, GetParam().mode_before);
    test_support::run_lapmgr(*laptop.machine, {"BLON"});
    EXPECT_EQ(laptop.machine->mem.read8(bios_data_segment, bda_video_mode), GetParam().mode_after);
    test_support::expect_golden(test_support::screen_text(*laptop.machine), GetParam().golden);
}

// A graphics mode gives way to 80 x 25 colour text; a 40-column text mode stays, and every
// 80-column row of the banner takes two screen rows.
INSTANTIATE_TEST_SUITE_P(modes, video_mode_test,
                         testing::Values(mode_case{0x04, 0x03, "lapmgr/shell/golden/banner_screen.txt"},
                                         mode_case{0x06, 0x03, "lapmgr/shell/golden/banner_screen.txt"},
                                         mode_case{0x07, 0x07, "lapmgr/shell/golden/banner_screen.txt"},
                                         mode_case{0x01, 0x01, "lapmgr/shell/golden/banner_screen_40_columns.txt"}));

// The screen is blanked with the attribute under the cursor at start-up, without blink.
TEST(console, blanks_with_the_attribute_under_the_cursor) {
    auto laptop = test_support::booted_laptop(true);
    t1400::memory& mem = laptop.machine->mem;
    set_video_mode(*laptop.machine, 0x03);  // cursor at row 0, column 0
    mem.write8(video_segment, 0x0001, 0x9E);
    mem.write8(video_segment, static_cast<std::uint16_t>(2 * (24 * 80 + 79) + 1), 0x70);
    test_support::run_lapmgr(*laptop.machine, {"BLON"});
    EXPECT_EQ(mem.read8(video_segment, static_cast<std::uint16_t>(2 * (24 * 80 + 79))), ' ');
    EXPECT_EQ(mem.read8(video_segment, static_cast<std::uint16_t>(2 * (24 * 80 + 79) + 1)), 0x1E);
}

}  // namespace
