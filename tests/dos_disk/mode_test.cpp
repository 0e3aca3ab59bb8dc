// MODE: the display modes it sets through the BIOS (the mode and columns in the BIOS data
// area, the adapter bits of the equipment word, the screen), the printer's codes it sends, the
// serial settings it reports, its resident part's retry and rerouting, and its errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures_on_disk.h"
#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "support/prompt_session.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/session.h"
#include "t1400/temp_folder.h"

namespace {

using t1400::layout::bda_equipment;
using t1400::layout::bda_video_columns;
using t1400::layout::bda_video_mode;
using t1400::layout::bios_data_segment;

struct video_case {
    const char* words;
    std::uint8_t mode_before;
    std::uint8_t mode;
    std::uint16_t columns;
    std::uint16_t adapter_bits;  // of the equipment word
};

void PrintTo(const video_case& c, std::ostream* out) { *out << c.words << " from mode " << int{c.mode_before}; }

class mode_video_test : public testing::TestWithParam<video_case> {};

void set_video_mode(t1400::machine& m, std::uint8_t mode) {
    t1400::cpu_regs regs;
    regs.ax = mode;
    t1400::raise_interrupt(m, 0x10, regs);
}

TEST_P(mode_video_test, sets_the_bios_mode_and_the_adapter_bits) {
    const video_case& c = GetParam();
    test_support::test_laptop laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;
    set_video_mode(m, c.mode_before);
    const auto run = t1400::run_from_shell(m, "A:\\DOS\\MODE.COM", c.words);
    EXPECT_EQ(test_support::exit_code(run), 0);
    EXPECT_EQ(*laptop.captured, "");
    EXPECT_EQ(m.mem.read8(bios_data_segment, bda_video_mode), c.mode);
    EXPECT_EQ(m.mem.read16(bios_data_segment, bda_video_columns), c.columns);
    EXPECT_EQ(m.mem.read16(bios_data_segment, bda_equipment) & 0x30, c.adapter_bits);
}

// 40 and 80 keep the screen's colour setting; mode 7 counts as colour off.
INSTANTIATE_TEST_SUITE_P(cases, mode_video_test,
                         testing::Values(video_case{" 40", 3, 1, 40, 0x10}, video_case{" 40", 2, 0, 40, 0x10},
                                         video_case{" 80", 1, 3, 80, 0x20}, video_case{" 80", 0, 2, 80, 0x20},
                                         video_case{" 80", 7, 3, 80, 0x20}, video_case{" bw40", 3, 0, 40, 0x10},
                                         video_case{" CO40", 2, 1, 40, 0x10}, video_case{" BW80", 1, 2, 80, 0x20},
                                         video_case{" co80", 0, 3, 80, 0x20}, video_case{" MONO", 3, 7, 80, 0x30}));

TEST(mode, forty_columns_show_on_the_screen) {
    test_support::test_laptop laptop = test_support::booted_laptop(true);
    t1400::machine& m = *laptop.machine;
    const auto run = t1400::run_from_shell(m, "A:\\DOS\\MODE.COM", " 40");
    EXPECT_EQ(test_support::exit_code(run), 0);
    const auto echo = t1400::run_from_shell(m, "A:\\SAMPLES\\ECHOTAIL.COM",
                                            " a line longer than forty columns wraps onto the next row of the screen");
    EXPECT_EQ(test_support::exit_code(echo), 0);
    test_support::expect_golden(test_support::screen_text(m), "dos_disk/golden/mode/forty_columns_screen.txt");
}

// The printer's codes land in the PRN file, in the order the settings were given.
TEST(mode, tells_the_printer_its_width_and_spacing) {
    const test_support::temp_folder folder;
    test_support::test_laptop laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;
    m.settings.prn_file = folder / "PRN.OUT";
    for (const char* words : {" LPT1:132,8", " lpt1 80", " LPT1:,6"})
        EXPECT_EQ(test_support::exit_code(t1400::run_from_shell(m, "A:\\DOS\\MODE.COM", words)), 0) << words;
    EXPECT_EQ(test_support::read_file(folder / "PRN.OUT"),
              "\x0F\x1B"
              "0\x12\x1B"
              "2");
    test_support::expect_golden(*laptop.captured, "dos_disk/golden/mode/printer_settings.txt");
}

// Settings and errors at the prompt; without T1400_PRN the printer is not there.
TEST(mode, answers_at_the_prompt) {
    std::string script;
    for (const char* line : {"MODE COM1:96,n,8,1",
                             "MODE COM2:1200",
                             "MODE com1 110,,8",
                             "MODE COM1:300,O,7,2",
                             "MODE COM1:9601",
                             "MODE COM1:96,X",
                             "MODE COM3:96",
                             "MODE COM1:96,N,8,1,X",
                             "MODE COM1:96,N,8,1,",
                             "MODE LPT1:132",
                             "MODE LPT1:100",
                             "MODE LPT4:",
                             "MODE LPT1:80,8,X",
                             "MODE",
                             "MODE 40 80",
                             "MODE 50",
                             "MODE /X",
                             "MODE ,R",
                             "MODE co80,l,t",
                             "MODE ,X",
                             "MODE ,R,X",
                             "MODE 80,",
                             "MODE LPT1:=COM3",
                             "MODE LPT4:=COM1",
                             "MODE LPT1:=",
                             "MODE COM1:96,N,8,1,P",
                             "MODE LPT2:=com2:",
                             "MODE LPT1:80,8,P",
                             "MODE LPT3",
                             "MODE COM2:24"})
        script += std::string(line) + "\r\nIF ERRORLEVEL 1 ECHO exit code 1\r\n";
    test_support::expect_golden(test_support::prompt_session_transcript({{}, script, {}}),
                                "dos_disk/golden/mode/at_the_prompt.txt");
}

std::uint8_t print_through_int_17h(t1400::machine& m, char byte) {
    t1400::cpu_regs regs;
    regs.ax = static_cast<std::uint8_t>(byte);
    t1400::raise_interrupt(m, 0x17, regs);
    return regs.ah();
}

// BUSY17 times out the first three prints. With ",P" the resident part sends the byte again
// until the printer takes it; without, the time-out reaches the caller and nothing is printed.
TEST(mode, retry_sends_again_while_the_printer_times_out) {
    for (const bool retry : {false, true}) {
        const test_support::temp_folder folder;
        test_support::test_laptop laptop = test_support::booted_laptop();
        t1400::machine& m = *laptop.machine;
        m.settings.prn_file = folder / "PRN.OUT";
        test_support::add_fixture_programs(m);
        EXPECT_EQ(test_support::exit_code(t1400::run_from_shell(m, "A:\\FIXTURES\\BUSY17.COM", "")), 0);
        if (retry) {
            EXPECT_EQ(test_support::exit_code(t1400::run_from_shell(m, "A:\\DOS\\MODE.COM", " LPT1:,,P")), 0);
        }
        EXPECT_EQ(print_through_int_17h(m, 'x'), retry ? 0x90 : 0x01) << retry;
        EXPECT_EQ(std::filesystem::exists(folder / "PRN.OUT"), retry) << retry;
        if (retry) {
            EXPECT_EQ(test_support::read_file(folder / "PRN.OUT"), "x");
        }
        test_support::expect_golden(*laptop.captured, std::string("dos_disk/golden/mode/") +
                                                          (retry ? "retry_installed.txt" : "busy17_alone.txt"));
    }
}

// The screen as INT 05h prints it: CR LF, then each row of 80 characters and CR LF.
std::string printed_screen(const t1400::machine& m) {
    std::string text = "\r\n";
    for (unsigned row = 0; row < 25; ++row) {
        for (unsigned column = 0; column < 80; ++column) {
            const auto c = static_cast<char>(
                m.mem.read8(t1400::layout::video_segment, static_cast<t1400::offset_t>(2 * (row * 80 + column))));
            text += c == 0 ? ' ' : c;
        }
        text += "\r\n";
    }
    return text;
}

void print_screen(t1400::machine& m) {
    t1400::cpu_regs regs;
    t1400::raise_interrupt(m, 0x05, regs);
}

// LPT1:=COM1 sends INT 17h's prints (the print screen's) to the serial port, the T1400_AUX
// file; MODE LPT1 brings them back to the printer.
TEST(mode, reroutes_the_printer_to_the_serial_port_and_back) {
    const test_support::temp_folder folder;
    test_support::test_laptop laptop = test_support::booted_laptop(true);
    t1400::machine& m = *laptop.machine;
    m.settings.prn_file = folder / "PRN.OUT";
    m.settings.aux_file = folder / "AUX.OUT";
    EXPECT_EQ(test_support::exit_code(t1400::run_from_shell(m, "A:\\DOS\\MODE.COM", " LPT1:=COM1")), 0);
    const std::string rerouted = printed_screen(m);
    print_screen(m);
    EXPECT_FALSE(std::filesystem::exists(folder / "PRN.OUT"));
    EXPECT_EQ(test_support::read_file(folder / "AUX.OUT"), rerouted);
    EXPECT_EQ(test_support::exit_code(t1400::run_from_shell(m, "A:\\DOS\\MODE.COM", " LPT1")), 0);
    const std::string back = printed_screen(m);
    print_screen(m);
    EXPECT_EQ(test_support::read_file(folder / "PRN.OUT"), back);
    EXPECT_EQ(test_support::read_file(folder / "AUX.OUT"), rerouted);
    test_support::expect_golden(test_support::screen_text(m), "dos_disk/golden/mode/rerouted_and_back_screen.txt");
}

}  // namespace
