// TREE at the prompt: the directories of drive C:'s folder and of the system disk, with and
// without their files; then its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "support/prompt_session.h"

namespace {

using test_support::c_file;

const std::vector<c_file> files = {
    {"ROOT.TXT", "root\r\n"},    {"DOCS/A.TXT", "a\r\n"},      {"DOCS/B.TXT", "b\r\n"},
    {"DOCS/OLD/C.TXT", "c\r\n"}, {"DOCS/OLD/EMPTY/.keep", ""},  // not a DOS name: the folder looks empty
    {"TOOLS/T.COM", "\xC3"},
};

TEST(tree, lists_every_directory_from_the_root) {
    test_support::expect_golden(
        test_support::prompt_session_transcript({files, "TREE\r\nTREE /F\r\nCD DOCS\r\nTREE C: /f\r\nTREE A:\r\n", {}}),
        "dos_disk/golden/tree/directories_and_files.txt");
}

TEST(tree, says_so_when_the_root_has_no_directory) {
    test_support::expect_golden(test_support::prompt_session_transcript({{{"ONLY.TXT", "x"}}, "TREE /F\r\n", {}}),
                                "dos_disk/golden/tree/no_directories.txt");
}

struct tree_error {
    const char* command_line;
    const char* keys;     // typed after it: the answer to a critical error's question
    const char* message;  // what the screen shows (the command line is echoed on standard output)
};

void PrintTo(const tree_error& e, std::ostream* out) { *out << e.command_line; }

class tree_errors : public testing::TestWithParam<tree_error> {};

TEST_P(tree_errors, are_told_on_standard_error_with_exit_code_1) {
    const tree_error& e = GetParam();
    test_support::expect_refused(files, e.command_line, e.keys, e.message, "", 1);
}

INSTANTIATE_TEST_SUITE_P(
    cases, tree_errors,
    testing::Values(tree_error{"TREE /X", "", "Invalid parameter /X\n"},
                    tree_error{"TREE DOCS", "", "Invalid parameter DOCS\n"},
                    tree_error{"TREE C: A:", "", "Invalid parameter A:\n"},
                    tree_error{"TREE Q:", "", "Invalid drive specification\n"},
                    tree_error{"TREE B:", "F",
                               "\nNot ready error reading drive B\nAbort, Retry, Fail? F\nAccess denied\n"}),
    [](const testing::TestParamInfo<tree_error>& info) { return "case_" + std::to_string(info.index); });

}  // namespace
