// Keys from a terminal (the sequences of its terminfo entry, here xterm's) and from a pipe.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "t1400/bios/scan_codes.h"
#include "terminal/terminal_capabilities.h"

namespace {

using t1400::host_key;
using t1400::key_decoder;

key_decoder xterm_decoder() { return {t1400::read_terminal_capabilities("xterm").keys, {}}; }

// A key as the cases write it: a key word in hex ("4800"), a press as its make code and the
// shift keys held ("52 alt"), or the name of a host key.
std::string text_of(const host_key& key) {
    char hex[8];
    switch (key.what) {
        case host_key::kind::key:
            std::snprintf(hex, sizeof hex, "%04X", key.bios_key);
            return hex;
        case host_key::kind::press: {
            std::snprintf(hex, sizeof hex, "%02X", key.make);
            std::string text = hex;
            if (key.held & t1400::shift_flag::ctrl) text += " ctrl";
            if (key.held & t1400::shift_flag::alt) text += " alt";
            if (key.held & t1400::shift_flag::left_shift) text += " shift";
            return text;
        }
        case host_key::kind::ctrl_break:
            return "ctrl-break";
        case host_key::kind::host_escape:
            return "escape";
        default:
            return "?";
    }
}

// The keys of the bytes, with whatever is pending flushed as if no more came.
std::vector<std::string> keys_of(const std::string& bytes) {
    key_decoder decoder = xterm_decoder();
    std::vector<std::string> keys;
    for (const host_key& key : t1400::decode_terminal_keys(decoder, bytes)) keys.push_back(text_of(key));
    for (const host_key& key : t1400::flush_terminal_keys(decoder)) keys.push_back(text_of(key));
    return keys;
}

struct key_case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
};

TEST(key_decoder, terminal_bytes_become_pc_keys) {
    const key_case cases[] = {
        {"arrows in keypad mode", "\x1bOA\x1bOB\x1bOD\x1bOC", {"4800", "5000", "4B00", "4D00"}},
        {"arrows out of keypad mode, xterm's form", "\x1b[A\x1b[D", {"4800", "4B00"}},
        {"home end", "\x1bOH\x1bOF", {"4700", "4F00"}},
        {"page keys, insert, delete", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {"4900", "5100", "5200", "5300"}},
        {"F1 F3 F5 F10", "\x1bOP\x1bOR\x1b[15~\x1b[21~", {"3B00", "3D00", "3F00", "4400"}},
        {"letters, digits, signs with US scan codes", "aZ1 ~?", {"1E61", "2C5A", "0231", "3920", "297E", "353F"}},
        {"Enter, Tab, Backspace as DEL or BS", "\r\t\x7F\b", {"1C0D", "0F09", "0E08", "0E08"}},
        {"Ctrl+letter", "\x03\x1A\x01", {"2E03", "2C1A", "1E01"}},
        {"Alt+letter, Alt+Shift+letter and Alt+digit",
         "\x1bx\x1bX\x1b"
         "1",
         {"2D alt", "2D alt shift", "02 alt"}},
        {"Alt with signs, Ctrl, Enter, Backspace",
         "\x1b-\x1b;\x1b!\x1b\x01\x1b\r\x1b\x7F",
         {"0C alt", "27 alt", "02 alt shift", "1E ctrl alt", "1C alt", "0E alt"}},
        {"Alt+[ alone", "\x1b[", {"1A alt"}},
        {"Alt+Ins, Alt+Del, Alt+F5, Alt+F10",
         "\x1b[2;3~\x1b[3;3~\x1b[15;3~\x1b[21;3~",
         {"52 alt", "53 alt", "3F alt", "44 alt"}},
        {"Ctrl+arrows, Ctrl+Home, Ctrl+PgDn",
         "\x1b[1;5A\x1b[1;5D\x1b[1;5H\x1b[6;5~",
         {"48 ctrl", "4B ctrl", "47 ctrl", "51 ctrl"}},
        {"Shift+F1 (terminfo's kf13 is xterm's form), Shift+F10, Shift+arrow, Shift+Ins",
         "\x1b[1;2P\x1b[21;2~\x1b[1;2A\x1b[2;2~",
         {"3B shift", "44 shift", "48 shift", "52 shift"}},
        {"Ctrl+Alt+Shift+F2, Meta as Alt", "\x1b[1;8Q\x1b[1;9C", {"3C ctrl alt shift", "4D alt"}},
        {"the host keys: F11, Shift+F11, Ctrl+F11, F12",
         "\x1b[23~\x1b[23;2~\x1b[23;5~\x1b[24~",
         {"ctrl-break", "37 shift", "54", "escape"}},
        {"a lone Esc", "\x1b", {"011B"}},
        {"Esc Esc", "\x1b\x1b", {"011B", "011B"}},
        {"a sequence of no key of the laptop is dropped, not typed",
         "\x1b[?1;2c\x1b[99~\x1b[24;5~"
         "x",
         {"2D78"}},
        {"UTF-8 of code page 437", "é╔", {"0082", "00C9"}},
        {"UTF-8 outside code page 437 is dropped", "€a", {"1E61"}},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys_of(c.bytes), c.keys);
    }
}

// A sequence split across reads is held until its end comes.
TEST(key_decoder, sequence_split_between_reads_waits_for_its_end) {
    key_decoder decoder = xterm_decoder();
    auto texts = [](const std::vector<host_key>& keys) {
        std::vector<std::string> out;
        for (const host_key& key : keys) out.push_back(text_of(key));
        return out;
    };
    EXPECT_EQ(texts(t1400::decode_terminal_keys(decoder, "q\x1b")), std::vector<std::string>{"1071"});
    EXPECT_TRUE(t1400::keys_pending(decoder));
    EXPECT_TRUE(t1400::decode_terminal_keys(decoder, "[2").empty());
    EXPECT_EQ(texts(t1400::decode_terminal_keys(decoder, "1~")), std::vector<std::string>{"4400"});
    EXPECT_TRUE(t1400::decode_terminal_keys(decoder, "\x1b[2;").empty());
    EXPECT_EQ(texts(t1400::decode_terminal_keys(decoder, "3~")), std::vector<std::string>{"52 alt"});
    EXPECT_FALSE(t1400::keys_pending(decoder));
}

TEST(key_decoder, pipe_lines_end_in_one_enter_whether_lf_or_cr_lf) {
    std::vector<std::uint16_t> keys;
    for (const char ch : std::string("a\r\nb\n\x1b\x03\x7F"))
        if (const auto key = t1400::key_from_pipe_byte(static_cast<std::uint8_t>(ch))) keys.push_back(*key);
    EXPECT_EQ(keys, (std::vector<std::uint16_t>{0x0061, 0x1C0D, 0x0062, 0x1C0D, 0x011B, 0x2E03, 0x007F}));
}

}  // namespace
