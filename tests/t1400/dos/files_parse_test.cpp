// 29h, parse file name into FCB: one table of texts and options against the FCB, AL and SI.
#include <gtest/gtest.h>

#include <string>

#include "t1400/dos/files_fixture.h"

namespace files_test {
namespace {

constexpr t1400::offset_t text_at_offset = path_at;
constexpr t1400::offset_t fcb_at = buffer_at;
// What the FCB holds before each parse: the drive byte, name and extension the keep bits keep.
const std::string fcb_before = "\x07KEEPNAMEEXT\xEE\xEE\xEE\xEE";

struct parse_case {
    std::string text;
    std::uint8_t options;
    std::string fcb;  // drive byte, name, extension after the parse
    std::uint8_t al;
    std::size_t consumed;
};

class parse_file_name : public ::testing::TestWithParam<parse_case>, public laptop_with_folder {};

TEST_P(parse_file_name, fills_the_fcb_and_stops_after_the_name) {
    const parse_case& c = GetParam();
    put_text(text_at_offset, c.text);
    for (std::size_t i = 0; i < fcb_before.size(); ++i)
        m->mem.write8(scratch, static_cast<t1400::offset_t>(fcb_at + i), static_cast<std::uint8_t>(fcb_before[i]));
    t1400::cpu_regs r;
    r.ds = scratch, r.si = text_at_offset, r.es = scratch, r.di = fcb_at;
    r = call(static_cast<std::uint16_t>(0x2900 | c.options), r);
    std::string fcb;
    for (t1400::offset_t i = 0; i < 16; ++i) fcb.push_back(static_cast<char>(m->mem.read8(scratch, fcb_at + i)));
    EXPECT_EQ(fcb, c.fcb + std::string(4, '\0'));
    EXPECT_EQ(r.al(), c.al);
    EXPECT_EQ(r.si, text_at_offset + c.consumed);
    EXPECT_EQ(r.di, fcb_at);
}

INSTANTIATE_TEST_SUITE_P(
    cases, parse_file_name,
    ::testing::Values(parse_case{"HELLO.COM", 0x00, std::string("\0HELLO   COM", 12), 0x00, 9},
                      parse_case{"  c:prog.exe rest", 0x01, "\x03PROG    EXE", 0x00, 12},
                      parse_case{" ;  file", 0x01, std::string("\0FILE       ", 12), 0x00, 8},
                      parse_case{" ;file", 0x00, std::string("\0           ", 12), 0x00, 1},  // ';' ends an empty name
                      parse_case{" ,,x", 0x01, std::string("\0           ", 12), 0x00,
                                 2},  // only one separator is skipped
                      parse_case{"*.*", 0x00, std::string("\0???????????", 12), 0x01, 3},
                      parse_case{"AB*CD.E?Z", 0x00, std::string("\0AB??????E?Z", 12), 0x01, 9},
                      parse_case{"VeryLongName.Text", 0x00, std::string("\0VERYLONGTEX", 12), 0x00, 17},
                      parse_case{"d:x", 0x00, "\x04X          ", 0xFF, 3},  // D: is no drive of this laptop
                      parse_case{"1:x", 0x00, "\xF1X          ", 0xFF, 3},
                      parse_case{"d:*", 0x00, "\x04????????   ", 0xFF, 3},  // an invalid drive outweighs wildcards
                      parse_case{"", 0x0E, "\x07KEEPNAMEEXT", 0x00, 0},
                      parse_case{".txt", 0x04, std::string("\0KEEPNAMETXT", 12), 0x00, 4},
                      parse_case{"name.", 0x08, std::string("\0NAME    EXT", 12), 0x00, 5},
                      parse_case{"a:", 0x06, "\x01KEEPNAME   ", 0x00, 2},
                      parse_case{"file+more", 0x00, std::string("\0FILE       ", 12), 0x00, 4},
                      parse_case{"lower\tx", 0x00, std::string("\0LOWER      ", 12), 0x00, 5},
                      parse_case{"a/b", 0x00, std::string("\0A          ", 12), 0x00, 1},
                      parse_case{"\xE5"
                                 "abc",
                                 0x00,
                                 std::string("\0\xE5"
                                             "ABC       ",
                                             12),
                                 0x00, 4}));

// A segment of text with no terminator, or of blanks alone: the parse goes round it once, as
// the display of a string does, where DOS would loop for ever.
class parse_file_name_text : public ::testing::Test, public laptop_with_folder {};

TEST_F(parse_file_name_text, goes_round_a_segment_without_an_end_once) {
    for (const std::uint8_t fill : {std::uint8_t{'A'}, std::uint8_t{' '}}) {
        const t1400::segment_t text = 0x6000;
        for (unsigned i = 0; i < 0x10000; ++i) m->mem.write8(text, static_cast<t1400::offset_t>(i), fill);
        t1400::cpu_regs r;
        r.ds = text, r.si = 0x10, r.es = scratch, r.di = fcb_at;
        r = call(0x2900, r);
        std::string name;
        for (t1400::offset_t i = 1; i <= 8; ++i) name.push_back(static_cast<char>(m->mem.read8(scratch, fcb_at + i)));
        EXPECT_EQ(name, fill == 'A' ? "AAAAAAAA" : "        ") << fill;
        EXPECT_EQ(r.si, 0x10) << fill;
    }
}

}  // namespace
}  // namespace files_test
