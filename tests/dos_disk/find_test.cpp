// FIND at the prompt: its switches on files and on standard input, then each of its errors, told
// on standard error (the screen, here) with exit code 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "support/prompt_session.h"

namespace {

using test_support::c_file;

// Lines with and without "an", a quoted word, a Ctrl-Z before text FIND must not read, and a
// last line without its CR LF.
const std::vector<c_file> texts = {
    {"FRUIT.TXT", "banana\r\napple\r\nMANGO\r\norange\r\nmango and melon\r\n"},
    {"VEG.TXT", "bean\nleek\r\nonion"},
    {"QUOTES.TXT", "she said \"hi\"\r\nno quotes\r\n\"\"\r\n"},
    {"CUT.TXT",
     "an early line\r\n\x1A"
     "an unread line\r\n"},
};

TEST(find, searches_files_and_standard_input) {
    const std::string script =
        "FIND \"an\" FRUIT.TXT VEG.TXT\r\n"
        "FIND /V \"an\" FRUIT.TXT\r\n"
        "FIND /C \"an\" FRUIT.TXT VEG.TXT CUT.TXT\r\n"
        "FIND /C /V \"an\" FRUIT.TXT\r\n"
        "FIND /N \"an\" fruit.txt\r\n"
        "FIND /N /C \"an\" FRUIT.TXT\r\n"
        "FIND \"MANGO\" FRUIT.TXT\r\n"
        "FIND \"said \"\"hi\"\"\" QUOTES.TXT\r\n"
        "FIND \"\"\"\"\"\" QUOTES.TXT\r\n"
        "FIND \"\" VEG.TXT\r\n"
        "TYPE FRUIT.TXT | FIND \"an\"\r\n"
        "FIND/c \"an\" < FRUIT.TXT\r\n"
        "FIND \"an\" FRUIT.TXT /N\r\n"
        "FIND \"an\" CUT.TXT\r\n";
    test_support::expect_golden(test_support::prompt_session_transcript({texts, script, {}}),
                                "dos_disk/golden/find/searches.txt");
}

struct find_error {
    const char* command_line;
    const char* keys;     // typed after it: the answer to a critical error's question
    const char* message;  // what the screen shows (the command line is echoed on standard output)
    const char* output;   // what FIND writes to standard output
    int exit_code;
};

void PrintTo(const find_error& e, std::ostream* out) { *out << e.command_line; }

class find_errors : public testing::TestWithParam<find_error> {};

TEST_P(find_errors, are_told_on_standard_error) {
    const find_error& e = GetParam();
    test_support::expect_refused(texts, e.command_line, e.keys, e.message, e.output, e.exit_code);
}

INSTANTIATE_TEST_SUITE_P(
    cases, find_errors,
    testing::Values(
        find_error{"FIND", "", "FIND: Invalid number of parameters\n", "", 2},
        find_error{"FIND /C", "", "FIND: Invalid number of parameters\n", "", 2},
        find_error{"FIND /X \"an\" FRUIT.TXT", "", "FIND: Invalid parameter /X\n", "", 2},
        find_error{"FIND /CV \"an\" FRUIT.TXT", "", "FIND: Invalid parameter /CV\n", "", 2},
        find_error{"FIND an FRUIT.TXT", "", "FIND: Syntax error\n", "", 2},
        find_error{"FIND \"an FRUIT.TXT", "", "FIND: Syntax error\n", "", 2},
        // A missing file is told of, and the files after it are still searched.
        find_error{"FIND \"leek\" NOSUCH.TXT VEG.TXT", "", "FIND: File not found NOSUCH.TXT\n",
                   "\r\n---------- VEG.TXT\r\nleek\r\n", 2},
        find_error{"FIND \"an\" \\NODIR\\X.TXT", "", "FIND: Path not found \\NODIR\\X.TXT\n", "", 2},
        find_error{"FIND \"an\" Q:X.TXT", "", "FIND: Path not found Q:X.TXT\n", "", 2},
        // B: has no diskette: Fail makes the open fail; Abort ends FIND where it stands.
        find_error{"FIND \"an\" B:X.TXT", "F",
                   "\nNot ready error reading drive B\nAbort, Retry, Fail? F\nFIND: Access denied B:X.TXT\n", "", 2},
        find_error{"FIND \"an\" B:X.TXT FRUIT.TXT", "A", "\nNot ready error reading drive B\nAbort, Retry, Fail? A\n",
                   "", 0}),
    [](const testing::TestParamInfo<find_error>& info) { return "case_" + std::to_string(info.index); });

}  // namespace
