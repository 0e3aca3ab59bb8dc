// BIOS INT 16h fed by the host's standard input: the keys a byte stream gives, the buffer in
// the BIOS data area, the end of the input, and Ctrl-C on the host while it waits.
#include "t1400/bios/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "t1400/cpu/cpu.h"
#include "t1400/cpu/guest_fixture.h"

namespace {

using namespace cpu_test_support;
using t1400::cpu_regs;

cpu_regs int16(t1400::machine& m, std::uint16_t ax, std::uint16_t cx = 0) {
    cpu_regs r;
    r.ax = ax;
    r.cx = cx;
    t1400::bios_int16(m, r);
    return r;
}

// Keys read with AH=00h until the end of the input shows (key 0000h).
std::vector<std::uint16_t> keys_until_end(t1400::machine& m) {
    std::vector<std::uint16_t> keys;
    for (std::uint16_t key; (key = int16(m, 0x0000).ax) != 0;) keys.push_back(key);
    return keys;
}

struct input_case {
    const char* name;
    std::string bytes;
    bool terminal;
    std::vector<std::uint16_t> keys;
};

TEST(keyboard, HostBytesBecomeKeysEnterOncePerLineFromAPipeOrATerminal) {
    const input_case cases[] = {
        {"pipe, LF lines", "ab\nc\n", false, {0x0061, 0x0062, 0x1C0D, 0x0063, 0x1C0D}},
        {"pipe, CR LF lines", "a\r\nb\r\n", false, {0x0061, 0x1C0D, 0x0062, 0x1C0D}},
        {"terminal, Enter as CR", "a\r", true, {0x0061, 0x1C0D}},
        {"terminal, Backspace as DEL", "a\x7F", true, {0x0061, 0x0E08}},
        {"pipe, DEL stays", "\x7F", false, {0x007F}},
        {"keys with scan codes", "\b\t\x1B\x03", false, {0x0E08, 0x0F09, 0x011B, 0x2E03}},
        {"other bytes: scan code 0", "Z\x01\xE1", false, {0x005A, 0x0001, 0x00E1}},
    };
    for (const input_case& c : cases) {
        SCOPED_TRACE(c.name);
        booted_machine m;
        std::vector<int> bytes;
        for (char ch : c.bytes) bytes.push_back(static_cast<unsigned char>(ch));
        script_stdin(*m, bytes, c.terminal);
        EXPECT_EQ(keys_until_end(*m), c.keys);
    }
}

TEST(keyboard, KeyAvailableShowsTheKeyWithoutTakingItAndNoKeyWithZeroFlag) {
    booted_machine m;
    script_stdin(*m, {quiet_wait, 'q'});
    const cpu_regs none_yet = int16(*m, 0x0100);
    EXPECT_NE(none_yet.flags & cpu_regs::zero, 0);
    const cpu_regs waiting = int16(*m, 0x0100);
    EXPECT_EQ(waiting.flags & cpu_regs::zero, 0);
    EXPECT_EQ(waiting.ax, 0x0071);
    EXPECT_EQ(int16(*m, 0x1100).ax, 0x0071) << "still there";
    EXPECT_EQ(int16(*m, 0x1000).ax, 0x0071);
    const cpu_regs at_end = int16(*m, 0x0100);
    EXPECT_EQ(at_end.flags & cpu_regs::zero, 0) << "the end of the input is a key, 0000h";
    EXPECT_EQ(at_end.ax, 0x0000);
}

// The buffer holds 15 keys (one slot stays empty); keys put there by a program come first.
TEST(keyboard, StoredKeysWaitInTheBiosDataAreaBufferUntilItIsFull) {
    booted_machine m;
    script_stdin(*m, {'h'});
    for (std::uint16_t i = 0; i < 15; ++i) EXPECT_EQ(int16(*m, 0x0500, static_cast<std::uint16_t>(0x1E00 + i)).al(), 0);
    EXPECT_EQ(int16(*m, 0x0500, 0x1F00).al(), 1) << "full";
    std::vector<std::uint16_t> expected;
    for (std::uint16_t i = 0; i < 15; ++i) expected.push_back(static_cast<std::uint16_t>(0x1E00 + i));
    expected.push_back(0x0068);
    EXPECT_EQ(keys_until_end(*m), expected);
}

TEST(keyboard, ShiftFlagsComeFromTheBiosDataArea) {
    booted_machine m;
    m->mem.write8(0x0040, 0x17, 0x43);
    m->mem.write8(0x0040, 0x18, 0x02);
    EXPECT_EQ(int16(*m, 0x0200).al(), 0x43);
    EXPECT_EQ(int16(*m, 0x1200).ax, 0x0243);
}

TEST(keyboard, WithoutAnyInputAReadGivesTheEndAtOnce) {
    booted_machine m;
    EXPECT_EQ(int16(*m, 0x0000).ax, 0x0000);
}

// With no program running, Ctrl-C on the host while the BIOS waits is the key Ctrl-C.
TEST(keyboard, CtrlCOnTheHostDuringAWaitOfHostCodeIsTheKeyCtrlC) {
    booted_machine m;
    m->host.read_key = [](int) {
        t1400::cpu_request_interrupt_from_host();
        return t1400::host_key{};
    };
    EXPECT_EQ(int16(*m, 0x0000).ax, 0x2E03);
    EXPECT_FALSE(t1400::host_interrupt_pending());
}

}  // namespace
