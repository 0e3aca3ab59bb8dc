// ASSIGN at the prompt: a drive's requests sent to another, by path, by drive number, by the
// current drive and by an FCB's drive byte; ASSIGN alone puts them back; its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures_on_disk.h"
#include "support/golden.h"
#include "support/prompt_session.h"

namespace {

// B: to C:, then C: to A:, and back each time; ASSIGN itself stays reachable on A:\DOS.
TEST(assign, sends_a_drives_requests_to_another) {
    std::string script;
    for (const char* line :
         {"ASSIGN B=C", "DIR B:", "TYPE B:\\NOTE.TXT", "B:", "DIR /W", "CD SUB", "C:", "DIR B:", "DIR B:\\SUB\\*.TXT",
          "CD \\", "ASSIGN", "ASSIGN c:=A:", "DIR C:\\SAMPLES /W", "TYPE C:\\NOTE.TXT", "DIR /W", "ASSIGN", "DIR /W"})
        script += std::string(line) + "\r\n";
    test_support::expect_golden(test_support::prompt_session_transcript(
                                    {{{"NOTE.TXT", "on drive C:\r\n"}, {"SUB/INSIDE.TXT", "x"}}, script, {}}),
                                "dos_disk/golden/assign/sends_a_drives_requests_to_another.txt");
}

TEST(assign, refuses_what_it_cannot_take) {
    std::string script;
    for (const char* line : {"ASSIGN A C", "ASSIGN A=Q", "ASSIGN 1=C", "ASSIGN A=", "ASSIGN /X", "ASSIGN A=CC"})
        script += std::string(line) + "\r\nIF ERRORLEVEL 1 ECHO exit code 1\r\n";
    script += "DIR A:\\SAMPLES /W\r\n";
    test_support::expect_golden(test_support::prompt_session_transcript({{}, script, {}}),
                                "dos_disk/golden/assign/refused.txt");
}

// B:, the drive without a disk, sent to C: for FCBs: open, search, size, rename and delete all
// reach C:'s files; an FCB of the default drive stays on it.
TEST(assign, sends_an_fcbs_drive_to_another) {
    std::string script;
    for (const char* line : {"ASSIGN B=C", "A:\\FIXTURES\\FCBTYPE B:NOTE.TXT", "A:\\FIXTURES\\FCBDO S B:*.TXT",
                             "A:\\FIXTURES\\FCBDO Z B:NOTE.TXT", "A:\\FIXTURES\\FCBDO R B:OLD.TXT B:NEW.TXT",
                             "A:\\FIXTURES\\FCBDO D B:NEW.TXT", "A:\\FIXTURES\\FCBDO S B:*.*",
                             "A:\\FIXTURES\\FCBDO D B:NEW.TXT", "A:\\FIXTURES\\FCBDO S *.TXT"})
        script += std::string(line) + "\r\n";
    test_support::expect_golden(
        test_support::prompt_session_transcript({{{"NOTE.TXT", std::string(200, 'n')}, {"OLD.TXT", "old\r\n"}},
                                                 script,
                                                 test_support::add_fixture_programs}),
        "dos_disk/golden/assign/fcbs.txt");
}

}  // namespace
