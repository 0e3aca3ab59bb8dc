// GRAFTABL: resident, in low memory or loaded into the upper 128K by LAPMGR, it points INT 1Fh
// at its table, and the BIOS draws characters 80h-FFh of a graphics mode from it; at the
// prompt, its messages and exit codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "support/prompt_session.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/session.h"

namespace {

using glyph_bytes = std::vector<std::uint8_t>;

// Code page 437's light shade, as the console font draws it.
const glyph_bytes light_shade = {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88};

void int10(t1400::machine& m, std::uint16_t ax, std::uint16_t bx) {
    t1400::cpu_regs regs;
    regs.ax = ax;
    regs.bx = bx;
    t1400::raise_interrupt(m, 0x10, regs);
}

// Mode 6, the character by the teletype at the top left: its 8 pixel rows.
glyph_bytes glyph_drawn(t1400::machine& m, std::uint8_t character) {
    int10(m, 0x0006, 0);
    int10(m, static_cast<std::uint16_t>(0x0E00 | character), 0x0001);
    glyph_bytes rows;
    for (unsigned y = 0; y < 8; ++y)
        rows.push_back(
            m.mem.read8(t1400::layout::video_segment, static_cast<t1400::offset_t>((y & 1) * 0x2000 + (y / 2) * 80)));
    return rows;
}

std::uint16_t int_1f_segment(const t1400::machine& m) { return m.mem.read16(0, 4 * 0x1F + 2); }

TEST(graftabl, loaded_high_gives_the_graphics_modes_their_upper_characters) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;
    const test_support::lapmgr_result load = test_support::run_lapmgr(m, {"LOAD_AND_INIT", "A:\\DOS\\GRAFTABL.COM"});
    EXPECT_EQ(load.exit_code, 0);
    EXPECT_GE(int_1f_segment(m), 0xDC00);
    EXPECT_EQ(glyph_drawn(m, 0xB0), light_shade);
    const test_support::lapmgr_result map = test_support::run_lapmgr(m, {"MAP"});
    test_support::expect_golden(load.out + map.out, "dos_disk/golden/graftabl/loaded_high.txt");
}

// INT 1Fh points at the resident copy in low memory; the glyphs of 00h-7Fh are the ROM's.
TEST(graftabl, run_at_the_prompt_stays_resident_below_the_shell_s_next_program) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;
    EXPECT_EQ(glyph_drawn(m, 0xB0), glyph_bytes(8, 0)) << "the vector table's bytes at 0000:0180h";
    const auto run = t1400::run_from_shell(m, "A:\\DOS\\GRAFTABL.COM", "");
    EXPECT_EQ(test_support::exit_code(run), 0);
    EXPECT_LT(int_1f_segment(m), 0xA000);
    EXPECT_GT(int_1f_segment(m), t1400::layout::boot_shell_psp);
    EXPECT_EQ(glyph_drawn(m, 0xB0), light_shade);
    for (std::uint16_t row = 0; row < 8; ++row)
        EXPECT_EQ(m.mem.read8(t1400::layout::bios_segment, t1400::layout::bios_graphics_font + 'A' * 8 + row),
                  (glyph_bytes{0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}[row]));
}

// 9Bh is the cent sign in code page 437, o with a stroke in 865: each table from its own font.
TEST(graftabl, loads_the_table_of_the_code_page_asked_for) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;
    EXPECT_EQ(test_support::exit_code(t1400::run_from_shell(m, "A:\\DOS\\GRAFTABL.COM", " 865")), 0);
    EXPECT_EQ(glyph_drawn(m, 0x9B), (glyph_bytes{0x00, 0x02, 0x7C, 0xCE, 0xD6, 0xE6, 0x7C, 0x80}));
    EXPECT_EQ(test_support::exit_code(t1400::run_from_shell(m, "A:\\DOS\\GRAFTABL.COM", " 437")), 1);
    EXPECT_EQ(glyph_drawn(m, 0x9B), (glyph_bytes{0x18, 0x18, 0x7E, 0xC0, 0xC0, 0x7E, 0x18, 0x18}));
}

std::string with_exit_codes(const std::vector<const char*>& lines) {
    std::string script;
    for (const char* line : lines)
        script += std::string(line) +
                  "\r\nIF ERRORLEVEL 4 ECHO exit code 4\r\n"
                  "IF ERRORLEVEL 3 IF NOT ERRORLEVEL 4 ECHO exit code 3\r\n"
                  "IF ERRORLEVEL 2 IF NOT ERRORLEVEL 3 ECHO exit code 2\r\n"
                  "IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO exit code 1\r\n";
    return script;
}

TEST(graftabl, answers_at_the_prompt) {
    const std::string script =
        with_exit_codes({"GRAFTABL /STATUS", "GRAFTABL 850", "GRAFTABL 860", "GRAFTABL /X", "GRAFTABL 437 /STATUS",
                         "GRAFTABL 865", "GRAFTABL /status", "GRAFTABL", "GRAFTABL /STATUS", "GRAFTABL 437"});
    test_support::expect_golden(test_support::prompt_session_transcript({{}, script, {}}),
                                "dos_disk/golden/graftabl/at_the_prompt.txt");
}

// Another program's table at INT 1Fh: /STATUS says so, and GRAFTABL replaces it.
TEST(graftabl, replaces_another_programs_table) {
    const std::string script = with_exit_codes({"GRAFTABL /STATUS", "GRAFTABL", "GRAFTABL /STATUS"});
    const auto point_int_1f_elsewhere = [](t1400::machine& m) {
        m.mem.write16(0, 4 * 0x1F, 0x0000);
        m.mem.write16(0, 4 * 0x1F + 2, 0x9000);
    };
    test_support::expect_golden(test_support::prompt_session_transcript({{}, script, point_int_1f_elsewhere}),
                                "dos_disk/golden/graftabl/another_table.txt");
}

}  // namespace
