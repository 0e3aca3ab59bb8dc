// APPEND at the prompt: a file opened by a bare name is found along the data path, by the
// shell's TYPE, by a program of the disk (FIND) and by an FCB; a name with a drive or a
// directory is not; "APPEND ;" empties the path; /X for searches and programs run, /E for the
// path in the environment; its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures_on_disk.h"
#include "support/golden.h"
#include "support/prompt_session.h"

namespace {

TEST(append, finds_a_file_opened_by_its_bare_name_along_the_path) {
    std::string script;
    for (const char* line : {"APPEND", "TYPE INFO.TXT", "APPEND c:\\nothing;;C:\\DATA\\", "APPEND", "TYPE INFO.TXT",
                             "FIND \"DATA\" INFO.TXT", "TYPE C:INFO.TXT", "TYPE .\\INFO.TXT", "TYPE LOCAL.TXT",
                             "APPEND ;", "APPEND", "TYPE INFO.TXT", "APPEND /X", "IF ERRORLEVEL 1 ECHO exit code 1",
                             "APPEND C:\\DATA C:\\MORE", "IF ERRORLEVEL 1 ECHO exit code 1"})
        script += std::string(line) + "\r\n";
    test_support::expect_golden(
        test_support::prompt_session_transcript(
            {{{"DATA/INFO.TXT", "found in DATA\r\n"}, {"LOCAL.TXT", "in the current directory\r\n"}}, script, {}}),
        "dos_disk/golden/append/data_path.txt");
}

std::string script_of(const std::vector<const char*>& lines) {
    std::string script;
    for (const char* line : lines) script += std::string(line) + "\r\n";
    return script;
}

const std::vector<test_support::c_file> data_and_bin = {{"DATA/INFO.TXT", "found in DATA\r\n"},
                                                        {"BIN/README.TXT", "in BIN\r\n"}};

// An FCB open made in each directory of the path in turn, each drive's current directory put
// back; without /X a search (DIR's) and a program run are not helped.
TEST(append, opens_an_fcb_along_the_path_and_without_x_nothing_more) {
    const std::string script =
        script_of({"APPEND C:\\DATA", "CD BIN", "A:\\FIXTURES\\FCBTYPE INFO.TXT", "CD", "CD \\",
                   "A:\\FIXTURES\\FCBTYPE C:INFO.TXT", "A:\\FIXTURES\\FCBTYPE NONE.TXT", "CD", "DIR INFO.TXT",
                   "COPY A:\\SAMPLES\\ECHOTAIL.COM C:\\BIN\\HELLO.COM", "APPEND C:\\BIN", "HELLO run from BIN",
                   "A:\\FIXTURES\\EXECRC HELLO.COM run by a program", "APPEND /X", "APPEND /E"});
    test_support::expect_golden(
        test_support::prompt_session_transcript({data_and_bin, script, test_support::add_fixture_programs}),
        "dos_disk/golden/append/fcb_and_no_x.txt");
}

// /X /E on the first run: the path is APPEND= in the shell's environment, which SET shows and
// changes, and the hook reads at each call; a search (DIR's) and a program a program runs
// by its bare name go along it too.
TEST(append, with_x_and_e_keeps_the_path_in_the_environment_and_helps_searches) {
    const std::string script =
        script_of({"APPEND /X /E", "APPEND", "APPEND C:\\DATA;C:\\BIN", "SET", "APPEND", "DIR INFO.TXT",
                   "A:\\FIXTURES\\FCBTYPE INFO.TXT", "COPY A:\\SAMPLES\\ECHOTAIL.COM C:\\BIN\\HELLO.COM",
                   "A:\\FIXTURES\\EXECRC HELLO.COM run by a program", "SET APPEND=C:\\BIN", "APPEND",
                   "A:\\FIXTURES\\FCBTYPE INFO.TXT", "A:\\FIXTURES\\FCBTYPE README.TXT", "APPEND ;", "SET", "APPEND",
                   "APPEND /E", "APPEND C:\\DATA /X"});
    // The shell's environment has 160 bytes: a path this long does not fit beside PATH and COMSPEC.
    const std::string too_long =
        "APPEND C:\\" + std::string(100, 'D') + "\r\nIF ERRORLEVEL 1 ECHO exit code 1\r\nSET\r\n";
    test_support::expect_golden(
        test_support::prompt_session_transcript({data_and_bin, script + too_long, test_support::add_fixture_programs}),
        "dos_disk/golden/append/x_and_e.txt");
}

}  // namespace
