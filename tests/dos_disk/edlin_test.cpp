// EDLIN at the prompt: sessions typed as keys, each compared whole with its transcript and the
// files it leaves on drive C:; then the files it refuses to edit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/prompt_session.h"
#include "support/pseudo_terminal.h"
#include "t1400/machine.h"
#include "t1400/temp_folder.h"

namespace {

using test_support::c_file;

struct edlin_case {
    const char* name;  // of the golden file
    std::vector<c_file> files;
    std::string script;
    std::function<void(t1400::machine&)> prepare;
};

void PrintTo(const edlin_case& c, std::ostream* out) { *out << c.name; }

class edlin_session : public testing::TestWithParam<edlin_case> {};

TEST_P(edlin_session, edits_as_typed) {
    const edlin_case& c = GetParam();
    test_support::expect_golden(test_support::prompt_session_transcript({c.files, c.script, c.prepare}),
                                std::string("dos_disk/golden/edlin/") + c.name + ".txt");
}

// Lines "<word> n" for n from 1 to `count`, each ended by CR LF.
std::string numbered(const std::string& word, int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += word + " " + std::to_string(n) + "\r\n";
    return text;
}

const std::string fruit = "one apple\r\ntwo apples\r\nthree\r\nfour apple pie apple\r\nfive\r\n";

// DOS's memory all held by a block of the shell's but `bytes`, for EDLIN to run in.
void leave_free(t1400::machine& m, unsigned bytes) {
    t1400::cpu_regs r;
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    t1400::raise_interrupt(m, 0x21, r);
    r.bx = static_cast<std::uint16_t>(r.bx - bytes / 16);
    r.ax = 0x4800;
    t1400::raise_interrupt(m, 0x21, r);
}

INSTANTIATE_TEST_SUITE_P(
    cases, edlin_session,
    testing::Values(
        // Inserting into a new file ends at a Ctrl-Z alone, or after the text of its line; Ctrl-V
        // and [ type an Esc, listed as ^[; the batch file written runs.
        edlin_case{"new_batch_file",
                   {},
                   "EDLIN HELLO.BAT\r\nI\r\n@ECHO OFF\r\nECHO hello\r\nECHO from EDLIN\r\nECHO "
                   "\x16[[7mreversed\x16[[0m\r\n\x1A\r\n"
                   "L\r\n1I\r\nREM written on the laptop\x1A\r\nL\r\nE\r\nTYPE HELLO.BAT\r\nHELLO\r\n",
                   {}},
        // A line typed replaces it; Enter alone keeps it, and at the prompt edits the next line;
        // Ctrl-C keeps it too; a line past the last is not there; ";" runs commands in turn.
        // Ctrl-C ends inserting, the line it broke off not inserted.
        edlin_case{"edit_lines",
                   {{"LINES.TXT", numbered("line", 5)}},
                   "EDLIN LINES.TXT\r\n2\r\nsecond, edited\r\n3\r\n\r\n\r\nfourth, edited\r\n"
                   "5\r\nnot kept\x03"
                   "9\r\n1;5\r\nfirst, edited\r\nfifth, edited\r\n#I\r\nsixth, added\r\nbroken off\x03"
                   "L\r\nE\r\n",
                   {}},
        // L by default shows the 23 lines about the current line and leaves it; P pages on and
        // makes the last line shown current; ranges from "." and relative numbers.
        edlin_case{"list_and_page",
                   {{"FORTY.TXT", numbered("row", 40)}},
                   "EDLIN forty.txt\r\nL\r\n30L\r\n38,50L\r\nP\r\nL\r\n-3,+1L\r\n35,33L\r\n#L\r\nP\r\nP\r\n"
                   "5,7P\r\n.,.L\r\n3,,5L\r\nQ\r\nY",
                   {}},
        // S finds the first line and makes it current; with "?" a line not taken goes on to the
        // next; S alone searches again. R changes each place and shows the line each time; "?"
        // keeps only the changes answered Y or Enter; no ^Z takes the text out.
        edlin_case{"search_and_replace",
                   {{"FRUIT.TXT", fruit}},
                   "EDLIN FRUIT.TXT\r\n1Sapple\r\n?Sapple\r\nNY1Spie\r\nS\r\n1,#Rapple\x1APEAR\r\n"
                   "1?RPEAR\x1Apear\r\nYN\nN1Rxyz\x1Aq\r\n1R pie\r\nL\r\nE\r\n",
                   {}},
        // D takes lines out; M moves a block and C copies it before a line outside it.
        edlin_case{"delete_move_copy",
                   {{"EIGHT.TXT", numbered("item", 8)}},
                   "EDLIN EIGHT.TXT\r\n2D\r\nL\r\n3,4D\r\nL\r\n1,2,6M\r\nL\r\n1,2,#,2C\r\nL\r\n"
                   "1,3,2M\r\n4M\r\n2,1D\r\n2,3,3C\r\n1,2,3,0C\r\nE\r\n",
                   {}},
        // Q answered N goes on editing; answered Y leaves the file as it was, with no .BAK.
        edlin_case{"quit", {{"KEEP.TXT", "kept\r\n"}}, "EDLIN KEEP.TXT\r\n1D\r\nQ\r\nNQ\r\nY", {}},
        // A file that does not fit in three quarters of the memory free: its first lines come in
        // (more than a hundred; how many, EDLIN's own size decides) without "End of input file";
        // W writes lines out, A reads the rest, T merges a file; E writes it all.
        edlin_case{"larger_than_memory",
                   {{"PART.TXT", numbered("part", 200)}, {"MERGE.TXT", "merged 1\r\nmerged 2\x1Anot read\r\n"}},
                   "EDLIN PART.TXT\r\n100W\r\n1,2L\r\nA\r\n#L\r\n3TMERGE.TXT\r\n1,5L\r\nTNONE.TXT\r\nE\r\n",
                   [](t1400::machine& m) { leave_free(m, 20 * 1024); }},
        // Commands read from a file: to its E, or to its end, which ends the edit as Q does, even
        // in the middle of inserting lines.
        edlin_case{"commands_from_a_file",
                   {{"MAKE.TXT", "I\r\n@ECHO OFF\r\nECHO made by a script\r\n\x1A\r\n1,2L\r\nE\r\n"},
                    {"NOEND.TXT", "1D\r\nI\r\nnot kept\r\n"},
                    {"OLD.TXT", "old text\r\n"}},
                   "EDLIN NEW.BAT < MAKE.TXT\r\nNEW\r\nEDLIN OLD.TXT < NOEND.TXT\r\nTYPE OLD.TXT\r\n",
                   {}},
        // Without /B a Ctrl-Z ends the text; with /B it is a character, shown as ^Z.
        edlin_case{"binary",
                   {{"BIN.TXT", std::string("a\r\nb\x1A"
                                            "c\r\nd\r\n")}},
                   "EDLIN BIN.TXT\r\nL\r\nQ\r\nYEDLIN BIN.TXT /b\r\nL\r\nE\r\n",
                   {}},
        // A write that fails at E: the edits are lost, the file stays as it was and the .$$$
        // file goes.
        edlin_case{"disk_full",
                   {{"OLD.TXT", "old text\r\n"}},
                   "EDLIN OLD.TXT\r\n1\r\nnew text\r\nE\r\n",
                   [](t1400::machine& m) {
                       // EDLIN's ten writes before E's own go through.
                       m.refused_calls = {{0x4000, false, 10, 0x1D, 1}};
                   }},
        // A write that fails after the text went out, on a line of the file's rest: the .$$$
        // file holding what was written goes too.
        edlin_case{"disk_full_on_the_rest",
                   {{"PART.TXT", numbered("part", 200)}},
                   "EDLIN PART.TXT\r\nE\r\n",
                   [](t1400::machine& m) {
                       leave_free(m, 20 * 1024);
                       // Three writes before E's, then its text and two lines of the rest.
                       m.refused_calls = {{0x4000, false, 3 + 1 + 4, 0x1D, 1}};
                   }}),
    [](const testing::TestParamInfo<edlin_case>& info) { return std::string(info.param.name); });

// A text of more than 64 KB fits in three quarters of the memory and comes in whole; lines moved
// and copied across it, and edited near its end, are where EDLIN put them in the file written.
TEST(edlin, edits_a_text_larger_than_a_segment) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 2500; ++n) {
        std::string line = "line " + std::to_string(n) + " of a text that passes 64 KB";
        lines.push_back(line + std::string(40 - line.size() % 40, '.'));
    }
    std::string original;
    for (const std::string& line : lines) original += line + "\r\n";
    const test_support::prompt_session_run run = test_support::run_prompt_session(
        {{{"BIG.TXT", original}},
         "EDLIN BIG.TXT\r\n2400\r\nline 2400, edited\r\n1,3,#M\r\n2496,#L\r\n1,2,1201,2C\r\n1199,1206L\r\n"
         "1800,1805D\r\n1799,1800L\r\nE\r\n",
         {}});
    test_support::expect_golden(run.output, "dos_disk/golden/edlin/larger_than_a_segment.txt");
    lines[2399] = "line 2400, edited";
    lines.insert(lines.end(), lines.begin(), lines.begin() + 3);
    lines.erase(lines.begin(), lines.begin() + 3);
    const std::vector<std::string> block(lines.begin(), lines.begin() + 2);
    for (int copy = 0; copy < 2; ++copy) lines.insert(lines.begin() + 1200, block.begin(), block.end());
    lines.erase(lines.begin() + 1799, lines.begin() + 1805);
    std::string edited;
    for (const std::string& line : lines) edited += line + "\r\n";
    edited += "\x1A";
    EXPECT_EQ(run.drive_c, "== BIG.BAK (" + std::to_string(original.size()) + " bytes)\n" + original +
                               "\n== BIG.TXT (" + std::to_string(edited.size()) + " bytes)\n" + edited + "\n");
}

struct edlin_error {
    const char* command_line;
    const char* keys;      // typed after it: a critical error's answer
    const char* critical;  // the critical error's question on the screen, if any
    const char* message;   // on standard output
};

void PrintTo(const edlin_error& e, std::ostream* out) { *out << e.command_line; }

class edlin_errors : public testing::TestWithParam<edlin_error> {};

// OLD.TXT is read-only on the host. Nothing is written: no .$$$ file stays, no .BAK is made.
TEST_P(edlin_errors, are_told_and_leave_the_files_with_exit_code_1) {
    const edlin_error& e = GetParam();
    const test_support::prompt_session_run run = test_support::run_prompt_session(
        {{{"OLD.TXT", "old\r\n"}, {"OLD.BAK", "older\r\n"}},
         std::string(e.command_line) + "\r\n" + e.keys,
         [](t1400::machine& m) { ASSERT_EQ(::chmod((m.settings.drive_c + "/OLD.TXT").c_str(), 0444), 0); }});
    EXPECT_EQ(run.output, "C>" + std::string(e.command_line) + "\r\n" + e.message + "\r\n\r\nC>");
    EXPECT_EQ(run.screen, e.critical);
    EXPECT_EQ(run.return_code, 1);
    EXPECT_EQ(run.drive_c, "== OLD.BAK (7 bytes)\nolder\r\n\n== OLD.TXT (5 bytes)\nold\r\n\n");
}

INSTANTIATE_TEST_SUITE_P(
    cases, edlin_errors,
    testing::Values(edlin_error{"EDLIN", "", "", "File name must be specified"},
                    edlin_error{"EDLIN /B", "", "", "File name must be specified"},
                    edlin_error{"EDLIN OLD.BAK", "", "", "Cannot edit .BAK file--rename file"},
                    edlin_error{"EDLIN sub\\old.bak", "", "", "Cannot edit .BAK file--rename file"},
                    edlin_error{"EDLIN OLD.TXT", "", "", "File is READ-ONLY"},
                    edlin_error{"EDLIN NEW.TXT /Q", "", "", "Invalid parameter"},
                    edlin_error{"EDLIN NEW.TXT OTHER.TXT", "", "", "Invalid parameter"},
                    edlin_error{"EDLIN \\NODIR\\NEW.TXT", "", "", "Invalid drive or file name"},
                    edlin_error{"EDLIN B:NEW.TXT", "F", "\nNot ready error reading drive B\nAbort, Retry, Fail? F\n",
                                "Invalid drive or file name"},
                    edlin_error{"EDLIN A:\\DOS\\NEW.TXT", "F",
                                "\nWrite protect error writing drive A\nAbort, Retry, Fail? F\n",
                                "No room in directory for file"}),
    [](const testing::TestParamInfo<edlin_error>& info) { return "case_" + std::to_string(info.index); });

// At a terminal, the line being edited is the template: F1 copies a character of it, typing
// takes the place of as many, F3 copies the rest; at the prompt F3 gives the command before.
TEST(edlin_at_a_terminal, the_old_line_is_the_template_of_the_new) {
    const std::string f1 = "\x1bOP", f3 = "\x1bOR";
    test_support::temp_folder folder;
    std::ofstream(folder / "T.TXT", std::ios::binary) << "first line\r\nsecond line\r\n";
    test_support::pseudo_terminal terminal(
        {T1400_BINARY, "prompt"}, {"T1400_IMAGE=" + folder / "machine.img", "T1400_DRIVE_C=" + folder.path().string()});
    ASSERT_TRUE(terminal.wait_for_text("C>"));
    terminal.type("edlin t.txt\r2\r");
    ASSERT_TRUE(terminal.wait_for_text("2:*second line"));
    terminal.type(f1 + f1 + f1 + f1 + f1 + f1 + "XX" + f3 + "\r1,2L\r");
    ASSERT_TRUE(terminal.wait_for_text(" 2:*secondXXine"));
    terminal.type(f3 + "\r");
    ASSERT_TRUE(terminal.wait_for([](const std::string& grid) {
        return grid.find("2:*secondXXine", grid.find("*1,2L", grid.find("*1,2L") + 1)) != std::string::npos;
    }));
    test_support::expect_golden(terminal.grid(), "dos_disk/golden/edlin/template_keys_grid.txt");
    terminal.type("e\rexit\r");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(test_support::read_file(folder / "T.TXT"), "first line\r\nsecondXXine\r\n\x1A");
}

}  // namespace
