// DOS's console: CONIO.COM calls the character functions and the handle functions on CON from a
// booted laptop, its keyboard fed from a script; what standard output received and what the
// screen shows are compared with golden files, with the host's standard output redirected and
// on a terminal, and with the input ending early. Host calls cover the corners of 3Fh, of line
// editing and of 09h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/fixture_programs.h"
#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "t1400/cpu/cpu.h"
#include "t1400/cpu/guest_fixture.h"
#include "t1400/drives/drive.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/session.h"

namespace {

using t1400::machine;

struct conio_case {
    const char* name;                // the golden files are conio_<name>_stdout.txt and conio_<name>_screen.txt
    std::vector<std::string> input;  // pieces of standard input; between two, the input is quiet once
    bool terminal;
};

void PrintTo(const conio_case& c, std::ostream* out) { *out << c.name; }

// The first line is edited (a Backspace, then a character more than 0Ah's buffer takes); the key
// that 0Bh sees is the one 0Ch flushes.
const std::vector<std::string> whole_input = {"help\blo!\r\nabcd", "efline two\r\n"};

// When the input has ended, 0Ah and 3Fh give the line as it stands (3Fh without CR LF, then
// 0 bytes), 01h, 07h, 08h and 06h give ^Z and echo nothing, and 0Bh and 06h see a key waiting.
const conio_case conio_cases[] = {
    {"redirected", whole_input, false},
    {"terminal", whole_input, true},
    {"input_ends_in_0ah", {"hel"}, false},
    {"input_ends_in_3fh", {"hello\r\nabcd", "efline"}, false},
};

std::vector<int> stdin_entries(const std::vector<std::string>& pieces) {
    std::vector<int> entries;
    for (const std::string& piece : pieces) {
        if (!entries.empty()) entries.push_back(cpu_test_support::quiet_wait);
        for (char ch : piece) entries.push_back(static_cast<unsigned char>(ch));
    }
    return entries;
}

void add_conio(machine& m) {
    const auto& programs = fixtures::fixture_programs();
    const auto conio = std::find_if(programs.begin(), programs.end(), [](const fixtures::fixture_program& p) {
        return std::string(p.dos_name) == "CONIO.COM";
    });
    ASSERT_NE(conio, programs.end());
    t1400::add_system_file(m, "\\CONIO.COM", std::vector<std::uint8_t>(conio->bytes, conio->bytes + conio->size), 0x01);
}

class conio_run : public testing::TestWithParam<conio_case> {};

TEST_P(conio_run, standard_output_and_screen_match_the_golden_files) {
    const conio_case& c = GetParam();
    test_support::test_laptop laptop = test_support::booted_laptop(c.terminal);
    machine& m = *laptop.machine;
    add_conio(m);
    cpu_test_support::script_stdin(m, stdin_entries(c.input));
    m.settings.instruction_budget = 5'000'000;
    EXPECT_EQ(test_support::exit_code(t1400::run_from_shell(m, "A:\\CONIO.COM", "")), 7);
    const std::string stem = std::string("t1400/dos/golden/conio_") + c.name;
    test_support::expect_golden(*laptop.captured, stem + "_stdout.txt");
    test_support::expect_golden(test_support::screen_text(m), stem + "_screen.txt");
}

INSTANTIATE_TEST_SUITE_P(Console, conio_run, testing::ValuesIn(conio_cases),
                         [](const testing::TestParamInfo<conio_case>& info) { return std::string(info.param.name); });

// Host code's calls on the booted shell, whose handles 0 to 2 are CON; buffers at 3000h:0000h.
constexpr t1400::segment_t buffer_segment = 0x3000;

t1400::cpu_regs dos_call(machine& m, std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    t1400::cpu_regs r = cpu_test_support::host_call(ax);
    r.cx = cx;
    r.dx = dx;
    r.ds = buffer_segment;
    t1400::raise_interrupt(m, 0x21, r);
    return r;
}

// 3Fh on handle 0 for `count` bytes: what it gave.
std::string read_console(machine& m, std::uint16_t count) {
    const t1400::cpu_regs r = dos_call(m, 0x3F00, count);
    EXPECT_FALSE(r.carry_set());
    std::string bytes;
    for (t1400::offset_t i = 0; i < r.ax; ++i) bytes.push_back(static_cast<char>(m.mem.read8(buffer_segment, i)));
    return bytes;
}

// The first `count` rows of the screen, without their trailing blanks.
std::string screen_rows(const machine& m, unsigned count) {
    const std::string screen = test_support::screen_text(m);
    std::string rows;
    std::size_t at = 0;
    for (unsigned row = 0; row < count; ++row) {
        const std::size_t end = screen.find('\n', at);
        const std::string text = screen.substr(at, end - at);
        rows += text.substr(0, text.find_last_not_of(' ') + 1) + "\n";
        at = end + 1;
    }
    return rows;
}

unsigned cursor_row(const machine& m) {
    return m.mem.read8(t1400::layout::bios_data_segment, t1400::layout::bda_cursor_positions + 1);
}

TEST(console_read, a_line_comes_in_pieces_and_its_line_feed_echoes_when_it_is_read) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    machine& m = *laptop.machine;
    cpu_test_support::script_stdin(m, stdin_entries({"abc\r\nz"}));
    EXPECT_EQ(read_console(m, 2), "ab");
    EXPECT_EQ(screen_rows(m, 1), "abc\n");
    EXPECT_EQ(read_console(m, 0), "");  // reads nothing, takes no key
    EXPECT_EQ(read_console(m, 2), "c\r");
    EXPECT_EQ(cursor_row(m), 0u);
    EXPECT_EQ(read_console(m, 80), "\n");
    EXPECT_EQ(cursor_row(m), 1u);
    EXPECT_EQ(read_console(m, 80), "z");  // the input ended inside the line
    EXPECT_EQ(read_console(m, 80), "");
}

TEST(console_read, character_functions_read_the_keyboard_not_the_rest_of_a_line) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    machine& m = *laptop.machine;
    cpu_test_support::script_stdin(m, stdin_entries({"ab\r\nc"}));
    EXPECT_EQ(read_console(m, 1), "a");
    EXPECT_EQ(dos_call(m, 0x0800).al(), 'c');
    EXPECT_EQ(read_console(m, 80), "b\r\n");
}

TEST(console_read, control_z_at_the_start_of_a_line_is_the_end_of_file) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    machine& m = *laptop.machine;
    cpu_test_support::script_stdin(m, stdin_entries({"\x1a"
                                                     "ab\r\nc\r\n"}));
    EXPECT_EQ(read_console(m, 80), "");
    EXPECT_EQ(read_console(m, 80), "c\r\n");
    EXPECT_EQ(screen_rows(m, 3), "^Zab\nc\n\n");
}

struct edit_case {
    const char* name;
    std::string typed;
    std::string screen;  // the first two rows, after the prompt "> "
    std::string text;    // what 0Ah gave, without the CR
};

TEST(console_line, editing_echoes_as_dos_does) {
    const edit_case cases[] = {
        {"control characters with a caret, but ^T and ^U", "a\x01\x14z\r", "> a^A\u00b6z\n\n", "a\x01\x14z"},
        {"backspace erases a caret and a tab whole", "a\x01\b\tb\b\b\bc\r", "> c\n\n", "c"},
        {"escape starts over below, at the same column",
         "ab\x1b"
         "cd\r",
         "> ab\\\n  cd\n", "cd"},
        {"a typed tab stops at a multiple of 8", "\tx\r", ">       x\n\n", "\tx"},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::test_laptop laptop = test_support::booted_laptop();
        machine& m = *laptop.machine;
        cpu_test_support::script_stdin(m, stdin_entries({c.typed}));
        for (const char ch : std::string("> ")) dos_call(m, 0x0200, 0, static_cast<std::uint8_t>(ch));
        m.mem.write8(buffer_segment, 0, 20);
        dos_call(m, 0x0A00);
        EXPECT_EQ(screen_rows(m, 2), c.screen);
        std::string text;
        for (t1400::offset_t i = 0; i < m.mem.read8(buffer_segment, 1); ++i)
            text.push_back(static_cast<char>(m.mem.read8(buffer_segment, static_cast<t1400::offset_t>(2 + i))));
        EXPECT_EQ(text, c.text);
    }
}

// A buffer whose count byte and CR make a template is the template for F1 and F3, not the line
// entered last; one without the CR at its count leaves the line entered last as the template.
TEST(console_line, the_callers_buffer_is_the_template_when_it_holds_one) {
    const std::string f1 = "\x1bOP", f3 = "\x1bOR";
    test_support::test_laptop laptop = test_support::booted_laptop();
    machine& m = *laptop.machine;
    cpu_test_support::script_stdin(m, stdin_entries({"entered\r" + f1 + f1 + "X" + f3 + "\r" + f3 + "\r"}), true);
    const auto read_into = [&m](t1400::offset_t at) {
        t1400::cpu_regs r = cpu_test_support::host_call(0x0A00);
        r.ds = buffer_segment;
        r.dx = at;
        t1400::raise_interrupt(m, 0x21, r);
        std::string text;
        for (t1400::offset_t i = 0; i < m.mem.read8(buffer_segment, at + 1); ++i)
            text.push_back(static_cast<char>(m.mem.read8(buffer_segment, static_cast<t1400::offset_t>(at + 2 + i))));
        return text;
    };
    m.mem.write8(buffer_segment, 0, 20);
    EXPECT_EQ(read_into(0), "entered");
    const std::string given = "hello\r";
    m.mem.write8(buffer_segment, 0x100, 20);
    m.mem.write8(buffer_segment, 0x101, 5);
    for (std::size_t i = 0; i < given.size(); ++i)
        m.mem.write8(buffer_segment, static_cast<t1400::offset_t>(0x102 + i), static_cast<std::uint8_t>(given[i]));
    EXPECT_EQ(read_into(0x100), "heXlo");
    m.mem.write8(buffer_segment, 0x200, 20);
    m.mem.write8(buffer_segment, 0x201, 3);  // "abc" and no CR after it
    for (const char ch : std::string("abcd"))
        m.mem.write8(buffer_segment, static_cast<t1400::offset_t>(0x202 + (ch - 'a')), static_cast<std::uint8_t>(ch));
    EXPECT_EQ(read_into(0x200), "heXlo");  // the line entered last
}

// DOS's console output goes through INT 29h, whose handler writes with INT 10h's teletype: a
// resident hook sees each character and the screen still shows them.
TEST(console_output, a_hook_on_int29h_sees_each_character_dos_writes) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    machine& m = *laptop.machine;
    t1400::cpu_regs start = cpu_test_support::load_fixture(m, "output_watch");
    ASSERT_EQ(t1400::cpu_run_program(m, start).why, t1400::run_outcome::reason::halted);
    std::string logged;
    for (t1400::offset_t i = 0; i < cpu_test_support::fixture_word(m, 0x102); ++i)
        logged.push_back(static_cast<char>(m.mem.read8(cpu_test_support::fixture_segment, 0x110 + i)));
    EXPECT_EQ(logged, "seen\r\n");
    EXPECT_EQ(screen_rows(m, 2), "seen\n\n");
}

// 02h answers with the last character it wrote: a tab is written as blanks, so AL is a blank.
TEST(console_output, display_character_gives_back_the_last_character_written) {
    struct output_case {
        std::uint8_t ch, al;
    };
    for (const output_case c : {output_case{'x', 'x'}, output_case{'\t', ' '}, output_case{'\r', '\r'}}) {
        SCOPED_TRACE(unsigned{c.ch});
        test_support::test_laptop laptop = test_support::booted_laptop();
        machine& m = *laptop.machine;
        dos_call(m, 0x0200, 0, 'a');
        EXPECT_EQ(dos_call(m, 0x0200, 0, c.ch).al(), c.al);
    }
}

// Ctrl-C while DOS edits a line for the shell: ^C and a new line, and the line typed so far is
// dropped; the keys after it make the next line.
TEST(console_break, ctrl_c_cancels_the_line_being_typed) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    machine& m = *laptop.machine;
    cpu_test_support::script_stdin(m, stdin_entries({"ab\x03"
                                                     "cd\r"}));
    m.mem.write8(buffer_segment, 0, 20);
    dos_call(m, 0x0A00);
    EXPECT_EQ(m.mem.read8(buffer_segment, 1), 0);
    dos_call(m, 0x0A00);
    EXPECT_EQ(m.mem.read8(buffer_segment, 1), 2);
    EXPECT_EQ(screen_rows(m, 2), "ab^C\ncd\n");
}

// Ctrl-C seen by DOS in a running program raises INT 23h; the shell's handler, which the
// program's hook passes the call on to, aborts the program, and the shell goes on.
TEST(console_break, ctrl_c_raises_int23h_whose_default_handler_aborts_a_looping_program) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    machine& m = *laptop.machine;
    std::string errors;
    m.host.write_stderr = [&](std::string_view text) { errors.append(text); };
    t1400::add_system_file(m, "\\BRKLOOP.COM", cpu_test_support::fixture_bytes("break_loop"), 0x01);
    cpu_test_support::script_stdin(m, {0x03});
    EXPECT_EQ(test_support::exit_code(t1400::run_from_shell(m, "A:\\BRKLOOP.COM", "")), 0);
    EXPECT_EQ(*laptop.captured, "^C\r\nINT 23h\r\n");
    EXPECT_EQ(errors, "");
    EXPECT_EQ(m.mem.read16(0x0E6D, 1), 0) << "the program's environment is free again";
}

TEST(console_string, offset_wraps_inside_the_segment) {
    test_support::test_laptop laptop = test_support::booted_laptop();
    machine& m = *laptop.machine;
    t1400::write_text(m.mem, buffer_segment, 0xFFFD, "end");
    t1400::write_text(m.mem, buffer_segment, 0x0000, " wraps$");
    EXPECT_EQ(dos_call(m, 0x0900, 0, 0xFFFD).al(), '$');
    EXPECT_EQ(screen_rows(m, 1), "end wraps\n");
}

// 09h on the host's standard output: TABs become blanks from DOS's column, and a budget used up
// inside the string ends it at the character where it ran out; DOS's column and character buffer
// are left as the last character written left them. One line for each budget, from one too
// small for the program to reach the call to one that lets the whole string out.
TEST(console_string, on_the_hosts_output_is_cooked_and_ends_where_the_budget_does) {
    std::string report;
    for (std::uint64_t budget = 3; budget <= 14; ++budget) {
        test_support::test_laptop laptop = test_support::booted_laptop();
        machine& m = *laptop.machine;
        t1400::add_system_file(m, "\\COOKED.COM", cpu_test_support::fixture_bytes("cooked_string"), 0x01);
        m.settings.instruction_budget = budget;
        static_cast<void>(t1400::run_from_shell(m, "A:\\COOKED.COM", ""));
        std::string shown;
        for (const char ch : *laptop.captured)
            shown += ch == '\t' ? "<TAB>" : ch == '\b' ? "<BS>" : ch == '\r' ? "<CR>" : std::string(1, ch);
        char facts[64];
        std::snprintf(facts, sizeof facts, "%2llu: column %u, last %02X: ", static_cast<unsigned long long>(budget),
                      m.mem.read8(t1400::layout::dos_data_segment, t1400::layout::dos_output_column),
                      m.mem.read8(t1400::layout::dos_data_segment, t1400::layout::dos_character_buffer));
        report += facts + shown + "|\n";
    }
    test_support::expect_golden(report, "t1400/dos/golden/cooked_string_budgets.txt");
}

// Real DOS would print the segment round and round; the machine stops after it once.
TEST(console_string, without_a_dollar_in_the_segment_stops_after_it_once) {
    test_support::test_laptop laptop = test_support::booted_laptop(true);
    machine& m = *laptop.machine;
    for (unsigned at = 0; at < 0x10000; ++at) m.mem.write8(buffer_segment, static_cast<t1400::offset_t>(at), 'A');
    dos_call(m, 0x0900, 0, 0x1234);
    EXPECT_EQ(std::count(laptop.captured->begin(), laptop.captured->end(), 'A'), 0x10000);
}

}  // namespace
