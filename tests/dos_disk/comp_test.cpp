// COMP at the prompt: equal files, files of different sizes, a few and too many differing
// bytes, a second name that is a directory, names asked for, and files that do not open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "support/prompt_session.h"

namespace {

using test_support::c_file;

TEST(comp, compares_pairs_of_files) {
    const std::vector<c_file> files = {
        {"ONE.TXT", "the same text\r\n"},
        {"SAME.TXT", "the same text\r\n"},
        {"LONGER.TXT", "the same text, and more\r\n"},
        {"THREE.TXT", "The same teXT\r\n"},
        {"MANY.TXT", "THE SAME TEXT\r\n"},
        {"SUB/ONE.TXT", "the same text\r\n"},
    };
    const std::string script =
        "COMP ONE.TXT SAME.TXT\r\nN"
        "COMP ONE.TXT LONGER.TXT\r\nn"
        "COMP ONE.TXT THREE.TXT\r\nN"
        "COMP one.txt many.txt\r\nN"
        "COMP ONE.TXT SUB\\\r\nN"
        "COMP\r\nONE.TXT\r\nC:\r\ny"
        "SAME.TXT\r\nNOSUCH.TXT\r\nN"
        "COMP B:X.TXT ONE.TXT\r\nFN";
    test_support::expect_golden(test_support::prompt_session_transcript({files, script, {}}),
                                "dos_disk/golden/comp/pairs.txt");
}

struct comp_error {
    const char* command_line;
    const char* keys;     // typed after it: a critical error's answer, then the one to "more files"
    const char* message;  // what the screen shows (the command line is echoed on standard output)
};

void PrintTo(const comp_error& e, std::ostream* out) { *out << e.command_line; }

class comp_errors : public testing::TestWithParam<comp_error> {};

TEST_P(comp_errors, tell_the_file_on_standard_error_with_exit_code_1) {
    const comp_error& e = GetParam();
    const test_support::prompt_session_run run =
        test_support::run_prompt_session({{{"ONE.TXT", "one"}}, std::string(e.command_line) + "\r\n" + e.keys, {}});
    EXPECT_EQ(run.screen, e.message);
    EXPECT_EQ(run.return_code, 1);
}

INSTANTIATE_TEST_SUITE_P(
    cases, comp_errors,
    testing::Values(comp_error{"COMP ONE.TXT NOSUCH.TXT", "N", "File not found - NOSUCH.TXT\n"},
                    comp_error{"COMP \\NODIR\\X.TXT ONE.TXT", "N", "Path not found - \\NODIR\\X.TXT\n"},
                    comp_error{"COMP B:X.TXT ONE.TXT", "FN",
                               "\nNot ready error reading drive B\nAbort, Retry, Fail? F\nAccess denied - B:X.TXT\n"}),
    [](const testing::TestParamInfo<comp_error>& info) { return "case_" + std::to_string(info.index); });

}  // namespace
