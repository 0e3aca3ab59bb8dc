// The laptop on a user's terminal: t1400's prompt full-screen with keys typed as a user types
// them (xterm's sequences), and lapmgr's stream view, the screens compared as whole grids.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/fixture_programs.h"
#include "support/golden.h"
#include "support/pseudo_terminal.h"
#include "t1400/temp_folder.h"

namespace {

using test_support::pseudo_terminal;
using namespace std::chrono_literals;

const std::string up = "\x1bOA", left = "\x1bOD", f3 = "\x1bOR", f11 = "\x1b[23~", f12 = "\x1b[24~";

class terminal_views : public ::testing::Test {
protected:
    std::vector<std::string> environment() const {
        return {"T1400_IMAGE=" + folder / "machine.img", "T1400_DRIVE_C=" + folder.path().string()};
    }
    // A command line run with the test's machine, not on the pseudo-terminal.
    void run_quietly(const std::string& command) const {
        const std::string line = "T1400_IMAGE=" + folder / "machine.img" + " T1400_DRIVE_C=" + folder.path().string() +
                                 " " + command + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }
    pseudo_terminal prompt() const { return pseudo_terminal({T1400_BINARY, "prompt"}, environment()); }
    // A fixture program copied into drive C:'s folder.
    void put_fixture(const std::string& dos_name) const {
        for (const fixtures::fixture_program& fixture : fixtures::fixture_programs())
            if (dos_name == fixture.dos_name)
                std::ofstream(folder / dos_name, std::ios::binary)
                    .write(reinterpret_cast<const char*>(fixture.bytes), static_cast<std::streamsize>(fixture.size));
    }

    test_support::temp_folder folder;
};

// echo, ver, then Up twice recalls the echo line; F3 copies the template, Left erases.
TEST_F(terminal_views, keys_at_the_prompt_edit_and_recall_lines) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    pseudo_terminal terminal = prompt();
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("echo one\r");
    ASSERT_TRUE(terminal.wait_for_text("\none"));
    terminal.type("ver\r");
    ASSERT_TRUE(terminal.wait_for_text("MS-DOS Version"));
    terminal.type(up + up + "\r");
    ASSERT_TRUE(terminal.wait_for(
        [](const std::string& grid) { return grid.find("one", grid.find("MS-DOS Version")) != std::string::npos; }));
    terminal.type(f3 + left + left + "XY");
    ASSERT_TRUE(terminal.wait_for_text("echo oXY"));
    test_support::expect_golden(terminal.grid(), "app/golden/prompt_keys_grid.txt");
    terminal.type("\rexit\r");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// A line of only Ctrl-Z is a command line like another, as COMMAND.COM reads it through 0Ah:
// shown ^Z, no such command, and the session goes on.
TEST_F(terminal_views, a_line_of_only_ctrl_z_at_the_prompt_does_not_end_the_session) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    pseudo_terminal terminal = prompt();
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("\x1a\r");
    ASSERT_TRUE(terminal.wait_for_text("Bad command or file name"));
    terminal.type("ver\r");
    ASSERT_TRUE(terminal.wait_for_text("MS-DOS Version"));
    test_support::expect_golden(terminal.grid(), "app/golden/ctrl_z_line_grid.txt");
    terminal.type("exit\r");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// DOS's template: F2 copies up to a character, F4 skips up to one, Ins inserts without using up
// the template, F3 copies its rest; F5 makes the line typed so far the template ("@") and starts
// the line again below, where it began.
TEST_F(terminal_views, template_keys_copy_skip_insert_and_make_a_new_template) {
    const std::string f2 = "\x1bOQ", f4 = "\x1bOS", f5 = "\x1b[15~", ins = "\x1b[2~";
    run_quietly(std::string(T1400_BINARY) + " reset");
    pseudo_terminal terminal = prompt();
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("echo abcdef\r");
    ASSERT_TRUE(terminal.wait_for_text("\nabcdef"));
    terminal.type(f2 + "b" + f4 + "e" + ins + "XY" + f3 + "\r");
    ASSERT_TRUE(terminal.wait_for_text("\naXYef"));
    terminal.type("echo 12" + f5);
    ASSERT_TRUE(terminal.wait_for_text("echo 12@"));
    terminal.type(f3 + "3\r");
    ASSERT_TRUE(terminal.wait_for_text("\n123"));
    test_support::expect_golden(terminal.grid(), "app/golden/template_keys_grid.txt");
    terminal.type("exit\r");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// DIR of the empty diskette drive B:: each search asks the critical error's question. Fail twice
// gives DIR's listing of nothing; Abort ends the command and the prompt comes back.
TEST_F(terminal_views, dir_of_the_empty_drive_b_asks_abort_retry_fail) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    pseudo_terminal terminal = prompt();
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("dir b:\r");
    ASSERT_TRUE(terminal.wait_for_text("Abort, Retry, Fail? "));
    terminal.type("f");
    ASSERT_TRUE(terminal.wait_for_text(" Directory of  B:\\"));
    terminal.type("f");
    ASSERT_TRUE(terminal.wait_for_text("File not found"));
    terminal.type("dir b:\r");
    ASSERT_TRUE(terminal.wait_for(
        [](const std::string& grid) { return grid.find("Fail? ", grid.find("File not found")) != std::string::npos; }));
    terminal.type("a");
    ASSERT_TRUE(terminal.wait_for(
        [](const std::string& grid) { return grid.find("C>", grid.find("Fail? a")) != std::string::npos; }));
    test_support::expect_golden(terminal.grid(), "app/golden/dir_b_grid.txt");
    terminal.type("exit\r");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// Ctrl-C typed at a terminal while TYPE lists a long file (here at once after its command, so
// that even a fast machine has not finished) stops it at its first write, and the prompt comes
// back; in a batch file, even in the echo of its line, the shell first asks whether to end it.
TEST_F(terminal_views, control_c_stops_type_and_asks_to_end_a_batch_file) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    {
        std::ofstream big(folder / "BIG.TXT", std::ios::binary);
        for (int line = 1; line <= 200000; ++line) big << "line " << line << "\r\n";
        std::ofstream(folder / "SHOW.BAT", std::ios::binary) << "type big.txt\r\necho wrong: went on\r\n";
    }
    pseudo_terminal terminal = prompt();
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("type big.txt\r\x03");
    ASSERT_TRUE(terminal.wait_for([](const std::string& grid) {
        const auto broke = grid.find("^C");
        return broke != std::string::npos && grid.find("C>", broke) != std::string::npos;
    }));
    terminal.type("show\r\x03");
    ASSERT_TRUE(terminal.wait_for_text("Terminate batch job (Y/N)? "));
    terminal.type("y");  // one key answers
    ASSERT_TRUE(terminal.wait_for(
        [](const std::string& grid) { return grid.find("C>", grid.find("(Y/N)? y")) != std::string::npos; }));
    terminal.type("echo back\r");
    ASSERT_TRUE(terminal.wait_for_text("\nback"));
    EXPECT_EQ(terminal.grid().find("line "), std::string::npos);
    EXPECT_EQ(terminal.grid().find("wrong"), std::string::npos);
    test_support::expect_golden(terminal.grid(), "app/golden/control_c_grid.txt");
    terminal.type("exit\r");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// Keys with Shift, Ctrl and Alt in xterm's form, and the host key of SysRq, reach an INT 09h hook
// as the laptop's keyboard sends them: the shift keys' makes around the key's codes, the shift
// states after each, and the key word where the BIOS makes one (Alt+Ins gives none).
TEST_F(terminal_views, keys_with_shift_ctrl_and_alt_reach_int09h_with_their_scan_codes) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    put_fixture("KEYSCAN.COM");
    pseudo_terminal terminal = prompt();
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("keyscan\r");
    ASSERT_TRUE(terminal.wait_for_text("Esc ends."));
    const std::pair<std::string, std::string> presses[] = {
        {"\x1b[2;3~", "52/08 D2/08 B8/00"},  // Alt+Ins
        {"\x1b[15;3~", "=6C00"},             // Alt+F5
        {"\x1b[1;2P", "=5400"},              // Shift+F1
        {"\x1b[1;5C", "=7400"},              // Ctrl+Right
        {"\x1b[1;5A", "48/04 C8/04 9D/00"},  // Ctrl+Up
        {"\x1b"
         "1",
         "=7800"},                      // Alt+1
        {"\x1b[23;5~", "54/00 D4/00"},  // Ctrl+F11: SysRq
        {"\x1b[2~", "=5200"},           // Ins
    };
    for (const auto& [bytes, shown] : presses) {
        terminal.type(bytes);
        ASSERT_TRUE(terminal.wait_for_text(shown)) << shown << "\n" << terminal.grid();
    }
    terminal.type("\x1b");
    ASSERT_TRUE(terminal.wait_for(
        [](const std::string& grid) { return grid.find("C>", grid.find("=011B")) != std::string::npos; }));
    test_support::expect_golden(terminal.grid(), "app/golden/keyscan_grid.txt");
    terminal.type("exit\r");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// Ctrl-Break (F11) breaks into a program that never calls DOS, as DOS's Ctrl-C does: ^C, and the
// prompt comes back.
TEST_F(terminal_views, ctrl_break_stops_a_program_that_makes_no_dos_call) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    put_fixture("FOREVER.COM");
    pseudo_terminal terminal = prompt();
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("forever\r");
    terminal.watch(300ms);
    terminal.type(f11);
    ASSERT_TRUE(terminal.wait_for([](const std::string& grid) {
        const auto broke = grid.find("^C");
        return broke != std::string::npos && grid.find("C>", broke) != std::string::npos;
    }));
    terminal.type("ver\r");  // the session goes on: the key 0000h Ctrl-Break left ends no input
    ASSERT_TRUE(terminal.wait_for_text("MS-DOS Version"));
    test_support::expect_golden(terminal.grid(), "app/golden/ctrl_break_grid.txt");
    terminal.type("exit\r");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// The host's escape (F12) stops a program as its budget would, with one line saying so once the
// screen is left; pressed at the prompt it ends the session, even with a resident INT 09h
// handler that eats every key, and the machine is saved with that handler in it.
TEST_F(terminal_views, the_host_escape_stops_the_program_then_ends_a_session_whose_keys_are_eaten) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    put_fixture("FOREVER.COM");
    put_fixture("EATKEYS.COM");
    pseudo_terminal terminal = prompt();
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("forever\r");
    terminal.watch(300ms);
    terminal.type(f12);
    ASSERT_TRUE(terminal.wait_for(
        [](const std::string& grid) { return grid.find("C>", grid.find("forever")) != std::string::npos; }));
    terminal.type("eatkeys\r");
    ASSERT_TRUE(terminal.wait_for(
        [](const std::string& grid) { return grid.find("C>", grid.find("eatkeys")) != std::string::npos; }));
    terminal.type("exit\r");
    terminal.watch(300ms);
    ASSERT_EQ(terminal.grid().find("exit"), std::string::npos) << "the keys are eaten";
    terminal.type(f12);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    test_support::expect_golden(terminal.grid(), "app/golden/host_escape_grid.txt");
    run_quietly(std::string(T1400_BINARY) + " blocks | grep -q EATKEYS");
}

// Ctrl-C at a terminal stops the program LAPMGR loads; LAPMGR reports and ends with 0, yet lapmgr
// exits with 130, so that a script sees the user interrupted.
TEST_F(terminal_views, control_c_at_lapmgr_load_gives_status_130) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    put_fixture("FOREVER.COM");
    pseudo_terminal terminal({LAPMGR_BINARY, "LOAD", "C:FOREVER.COM"}, environment());
    terminal.watch(500ms);
    terminal.type("\x03");
    EXPECT_EQ(terminal.wait_for_exit(), 130) << terminal.grid();
}

// The resident clock writes video memory on its own; the full-screen view shows it change.
TEST_F(terminal_views, clock_in_the_corner_ticks_while_the_prompt_waits) {
    run_quietly(std::string(LAPMGR_BINARY) + " LOAD_AND_INIT 'A:\\SAMPLES\\CLOCK.COM'");
    pseudo_terminal terminal = prompt();
    auto corner = [&] { return terminal.row(0).substr(72); };
    ASSERT_TRUE(terminal.wait_for([&](const std::string&) { return corner()[2] == ':' && corner()[5] == ':'; }));
    const std::string first = corner();
    terminal.watch(1100ms);
    EXPECT_NE(corner(), first);
    EXPECT_EQ(corner()[2], ':');
}

// What the terminal showed before the run stays; the laptop's clears start a page below it.
TEST_F(terminal_views, lapmgr_map_in_the_stream_view_does_not_clear_the_terminal) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    std::vector<std::string> environment = this->environment();
    pseudo_terminal terminal({"/bin/sh", "-c", "echo typed before; exec " + std::string(LAPMGR_BINARY) + " MAP"},
                             environment);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    test_support::expect_golden(terminal.grid(), "app/golden/map_stream_grid.txt");
}

// The machine's lines for stderr wait until the full screen is left. A timer hook that never
// returns, met by the first tick while the prompt waits, ends the prompt (every tick would meet
// it again): one line names it, once the screen is left.
TEST_F(terminal_views, a_stopped_tick_handler_ends_the_prompt_with_a_line_when_the_screen_is_left) {
    put_fixture("LOOP1C.COM");
    std::vector<std::string> settings = environment();
    settings.push_back("T1400_CPU_BUDGET=300000");
    pseudo_terminal terminal({T1400_BINARY, "prompt"}, settings);
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("C:LOOP1C\r");
    EXPECT_EQ(terminal.wait_for_exit(), 125) << terminal.grid();
    std::string shown = terminal.row(0) + terminal.row(1) + terminal.row(2) + terminal.row(3);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown,
              "t1400: the DOS prompt cannot go on: a resident handler stopped in its INT 21h call (the handler of INT "
              "1Ch in block 0E73 of DOS's arena, owner 0E74 C:LOOP1C.COM: used up its instruction budget (300000 "
              "instructions) at 0E74:0103); 't1400 reset' starts afresh");
}

// A line the program printed shows on the terminal while it runs, before it takes a key: here
// it asks for one without waiting, and the second line shows once the key is typed.
TEST_F(terminal_views, a_line_printed_shows_while_the_program_runs_in_the_stream_view) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    for (const fixtures::fixture_program& fixture : fixtures::fixture_programs())
        if (std::string(fixture.dos_name) == "KEYPOLL.COM")
            std::ofstream(folder / "KEYPOLL.COM", std::ios::binary)
                .write(reinterpret_cast<const char*>(fixture.bytes), static_cast<std::streamsize>(fixture.size));
    pseudo_terminal terminal({T1400_BINARY, "run", "C:KEYPOLL"}, environment());
    ASSERT_TRUE(terminal.wait_for_text("polling for a key")) << terminal.grid();
    terminal.type("k");
    ASSERT_TRUE(terminal.wait_for_text("key taken")) << terminal.grid();
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// A program in mode 6 at the prompt: its teletype line and inverted word read as text, its
// plotted box and block as half blocks and shades; its key brings the prompt back in mode 3.
TEST_F(terminal_views, a_graphics_mode_shows_its_text_and_drawing_in_the_full_screen_view) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    put_fixture("PLOTBOX.COM");
    pseudo_terminal terminal = prompt();
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("plotbox\r");
    ASSERT_TRUE(terminal.wait_for_text("INVERSE")) << terminal.grid();
    test_support::expect_golden(terminal.grid(), "app/golden/plotbox_grid.txt");
    terminal.type("k");
    ASSERT_TRUE(terminal.wait_for([](const std::string& grid) {
        return grid.find("C>") != std::string::npos && grid.find("INVERSE") == std::string::npos;
    })) << terminal.grid();
    terminal.type("exit\r");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// A window made too small says so and shows the screen again, every cell of it, once it is
// large enough; what was typed meanwhile went on.
TEST_F(terminal_views, a_resized_window_is_told_it_is_too_small_then_drawn_whole_again) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    std::ofstream rows(folder / "ROWS.TXT", std::ios::binary);
    for (char row = 'A'; row <= 'T'; ++row) rows << row << std::string(77, '.') << row << "\r\n";
    rows.close();
    pseudo_terminal terminal = prompt();
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("type c:rows.txt\r");
    ASSERT_TRUE(terminal.wait_for_text("T.........."));
    terminal.resize(18, 60);
    // The notice's last words, so that the grid is not taken between its two lines.
    ASSERT_TRUE(terminal.wait_for_text("needs 80x25.")) << terminal.grid();
    const std::string small = terminal.grid();
    terminal.type("ver\r");
    terminal.watch(300ms);
    terminal.resize(25, 80);
    ASSERT_TRUE(terminal.wait_for_text("MS-DOS Version")) << terminal.grid();
    terminal.watch(200ms);
    test_support::expect_golden(
        "60x18:\n" + small + "80x25:\n" + terminal.grid() + "cursor at " + terminal.cursor() + "\n",
        "app/golden/resized_window_grids.txt");
}

// MODE 40: each cell two terminal columns wide, a frame's lines and the blocks unbroken across
// them, the rows as wide as the terminal's 80 columns, the cursor on its cell's first column.
TEST_F(terminal_views, a_40_column_screen_has_cells_two_columns_wide) {
    run_quietly(std::string(T1400_BINARY) + " reset");
    std::ofstream(folder / "WIDE.TXT", std::ios::binary)
        << "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n\xBA 40 ok\xBA\r\n\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xB6\r\n"
        << "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n\xDB\xDD\xDE\xB0\xDC\xDF \xDA\xC2\xBF \xD5\xD1\xB8\r\n"
        << "0123456789012345678901234567890123456789\r\n";
    pseudo_terminal terminal = prompt();
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("mode 40\r");
    terminal.type("type c:wide.txt\r");
    ASSERT_TRUE(terminal.wait_for_text("8 9 \n")) << terminal.grid();
    terminal.watch(200ms);
    test_support::expect_golden(terminal.grid() + "cursor at " + terminal.cursor() + "\n",
                                "app/golden/forty_column_grid.txt");
}

TEST_F(terminal_views, terminal_smaller_than_the_screen_is_told_so) {
    pseudo_terminal terminal({T1400_BINARY, "prompt"}, environment(), 20, 70);
    EXPECT_EQ(terminal.wait_for_exit(), 1);
    std::string shown = terminal.row(0) + terminal.row(1);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown,
              "t1400: the terminal is 70x20, the laptop's screen needs 80x25; enlarge the window, or give the prompt "
              "its commands through a pipe");
}

}  // namespace
