// PRINT: loaded into the upper 128K by LAPMGR, it prints its queue to the PRN file while
// another program computes, and MAP shows it with the vectors it hooks; at the prompt, its
// switches, its queue and its errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/fixtures_on_disk.h"
#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "support/prompt_session.h"
#include "t1400/machine.h"
#include "t1400/session.h"
#include "t1400/temp_folder.h"

namespace {

using test_support::c_file;

// Every byte value, Ctrl-Z and NUL among them, over several buffers and a part of one.
std::string letter() {
    std::string text;
    for (int n = 0; n < 3000; ++n) text += static_cast<char>(n * 7 % 256);
    return text;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(print, loaded_high_prints_its_queue_while_another_program_computes) {
    const test_support::temp_folder folder;
    write_file(folder / "LETTER.TXT", letter());
    write_file(folder / "NOTE.TXT", "A short note.\r\n");
    test_support::test_laptop laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;
    m.settings.drive_c = folder.path().string();
    m.settings.prn_file = folder / "PRN.OUT";
    test_support::add_fixture_programs(m);

    const test_support::lapmgr_result load = test_support::run_lapmgr(
        m, {"LOAD_AND_INIT", "A:\\DOS\\PRINT.COM", "/D:PRN", "/B:1024", "/S:1", "LETTER.TXT", "NOTE.TXT"});
    EXPECT_EQ(load.exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "PRN.OUT")) << "printed before the load ended";
    laptop.captured->clear();
    const auto run = t1400::run_from_shell(m, "A:\\FIXTURES\\PRWAIT.COM", "");
    EXPECT_EQ(test_support::exit_code(run), 0);
    const std::string waited = *laptop.captured;
    const test_support::lapmgr_result map = test_support::run_lapmgr(m, {"MAP"});

    EXPECT_EQ(test_support::read_file(folder / "PRN.OUT"), letter() + "A short note.\r\n");
    test_support::expect_golden(load.out + waited + map.out, "dos_disk/golden/print/loaded_high.txt");
}

struct print_case {
    const char* name;  // of the golden file
    std::vector<c_file> files;
    std::string script;
    std::function<void(t1400::machine&)> prepare;
};

void PrintTo(const print_case& c, std::ostream* out) { *out << c.name; }

class print_session_test : public testing::TestWithParam<print_case> {};

// No time passes at the prompt while the script's keys are there: nothing is printed, and the
// queue shows what the commands made of it.
TEST_P(print_session_test, answers_at_the_prompt) {
    const print_case& c = GetParam();
    test_support::expect_golden(test_support::prompt_session_transcript({c.files, c.script, c.prepare}),
                                std::string("dos_disk/golden/print/") + c.name + ".txt");
}

// The PRN file among drive C:'s files, so the transcript shows what the device received.
void print_into_drive_c(t1400::machine& m) { m.settings.prn_file = m.settings.drive_c + "/PRN.OUT"; }

const std::vector<c_file> three_files = {{"A.TXT", "a\r\n"}, {"B.TXT", "b\r\n"}, {"SUB/C.DOC", "c\r\n"}};

INSTANTIATE_TEST_SUITE_P(
    cases, print_session_test,
    testing::Values(
        // Without /D it asks; Enter takes PRN. Wildcards, a folder, /C on the file before it.
        print_case{"queue_and_cancel", three_files,
                   "PRINT *.TXT\r\n\r\nPRINT SUB\\C.DOC\r\nPRINT A.TXT /C\r\nPRINT /P SUB\\*.DOC\r\nPRINT /T\r\n"
                   "PRINT\r\n",
                   print_into_drive_c},
        print_case{"device_named_at_the_question", three_files, "PRINT A.TXT\r\nLPT1\r\nPRINT\r\n", {}},
        // INT 2Fh AX=0106h: the device's header while files wait, nothing once the queue is empty.
        print_case{"printer_device", three_files,
                   "A:\\FIXTURES\\PRDEV\r\nPRINT /D:PRN\r\nA:\\FIXTURES\\PRDEV\r\nPRINT A.TXT B.TXT\r\n"
                   "A:\\FIXTURES\\PRDEV\r\nPRINT /D:LPT1\r\nPRINT /T\r\nA:\\FIXTURES\\PRDEV\r\n",
                   test_support::add_fixture_programs},
        // Four entries at most: the fifth file does not go in, and the rest of the line is left.
        print_case{"queue_full",
                   {{"1.TXT", "1"}, {"2.TXT", "2"}, {"3.TXT", "3"}, {"4.TXT", "4"}, {"5.TXT", "5"}, {"6.TXT", "6"}},
                   "PRINT /D:PRN /Q:4 *.TXT\r\nIF ERRORLEVEL 1 ECHO exit code 1\r\nPRINT\r\n",
                   {}},
        print_case{"errors",
                   three_files,
                   "PRINT /X\r\nPRINT /D:PRN /Q:3\r\nPRINT /D:PRN /B:100000\r\nPRINT /D:NOSUCH\r\n"
                   "PRINT /D:A.TXT\r\nPRINT /D:PRN MISSING.TXT\r\nPRINT /D:PRN\r\nPRINT NOPATH\\A.TXT\r\n"
                   "PRINT B:A.TXT\r\nF\r\nPRINT Q:A.TXT\r\nPRINT /C NOTQUEUED.TXT\r\nPRINT /Q:10\r\n"
                   "PRINT " +
                       std::string(70, 'X') + "\r\n",
                   {}}),
    [](const testing::TestParamInfo<print_case>& info) { return std::string(info.param.name); });

}  // namespace
