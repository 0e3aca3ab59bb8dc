// Keys from a terminal (the sequences of its terminfo entry, here xterm's) and from a pipe.
#include "t1400/host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "t1400/host/terminal_capabilities.h"

namespace {

using t1400::key_decoder;

key_decoder xterm_decoder() { return {t1400::read_terminal_capabilities("xterm").keys, {}}; }

// The keys of the bytes, with whatever is pending flushed as if no more came.
std::vector<std::uint16_t> keys_of(const std::string& bytes) {
    key_decoder decoder = xterm_decoder();
    std::vector<std::uint16_t> keys = t1400::decode_terminal_keys(decoder, bytes);
    for (std::uint16_t key : t1400::flush_terminal_keys(decoder)) keys.push_back(key);
    return keys;
}

struct key_case {
    const char* name;
    std::string bytes;
    std::vector<std::uint16_t> keys;
};

TEST(key_decoder, terminal_bytes_become_pc_keys) {
    const key_case cases[] = {
        {"arrows in keypad mode", "\x1bOA\x1bOB\x1bOD\x1bOC", {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"home end", "\x1bOH\x1bOF", {0x4700, 0x4F00}},
        {"page keys, insert, delete", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {0x4900, 0x5100, 0x5200, 0x5300}},
        {"F1 F3 F10", "\x1bOP\x1bOR\x1b[21~", {0x3B00, 0x3D00, 0x4400}},
        {"letters, digits, signs with US scan codes", "aZ1 ~?", {0x1E61, 0x2C5A, 0x0231, 0x3920, 0x297E, 0x353F}},
        {"Enter, Tab, Backspace as DEL or BS", "\r\t\x7F\b", {0x1C0D, 0x0F09, 0x0E08, 0x0E08}},
        {"Ctrl+letter", "\x03\x1A\x01", {0x2E03, 0x2C1A, 0x1E01}},
        {"Alt+letter and Alt+digit",
         "\x1bx\x1bX\x1b"
         "1",
         {0x2D00, 0x2D00, 0x7800}},
        {"a lone Esc", "\x1b", {0x011B}},
        {"Esc Esc", "\x1b\x1b", {0x011B, 0x011B}},
        {"a sequence xterm does not name is dropped, not typed",
         "\x1b[1;5A"
         "x",
         {0x2D78}},
        {"UTF-8 of code page 437", "é╔", {0x0082, 0x00C9}},
        {"UTF-8 outside code page 437 is dropped", "€a", {0x1E61}},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys_of(c.bytes), c.keys);
    }
}

// A sequence split across reads is held until its end comes.
TEST(key_decoder, sequence_split_between_reads_waits_for_its_end) {
    key_decoder decoder = xterm_decoder();
    EXPECT_EQ(t1400::decode_terminal_keys(decoder, "q\x1b"), std::vector<std::uint16_t>{0x1071});
    EXPECT_TRUE(t1400::keys_pending(decoder));
    EXPECT_TRUE(t1400::decode_terminal_keys(decoder, "[2").empty());
    EXPECT_EQ(t1400::decode_terminal_keys(decoder, "1~"), std::vector<std::uint16_t>{0x4400});
    EXPECT_FALSE(t1400::keys_pending(decoder));
}

TEST(key_decoder, pipe_lines_end_in_one_enter_whether_lf_or_cr_lf) {
    std::vector<std::uint16_t> keys;
    for (const char ch : std::string("a\r\nb\n\x1b\x03\x7F"))
        if (const auto key = t1400::key_from_pipe_byte(static_cast<std::uint8_t>(ch))) keys.push_back(*key);
    EXPECT_EQ(keys, (std::vector<std::uint16_t>{0x0061, 0x1C0D, 0x0062, 0x1C0D, 0x011B, 0x2E03, 0x007F}));
}

}  // namespace
