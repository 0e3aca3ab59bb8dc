// SORT at the prompt: the order of code page 437's collating sequence, /R and /+n, in a pipe
// with DIR and MORE; then each of its errors, told on standard error with exit code 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "support/prompt_session.h"

namespace {

using test_support::c_file;

// Case and accents (82h e acute, 81h u diaeresis, A4h n tilde) count for nothing; lines equal
// but for them keep their order; a blank line sorts first, a Ctrl-Z ends the text, and the last
// line has no CR LF.
const std::string words =
    "pear\r\n"
    "Apple\r\n"
    "\x82"
    "clair\r\n"
    "apple\r\n"
    "\r\n"
    "zebra\n"
    "eclair\r\n"
    "m\x81sli\r\n"
    "ma\xA4"
    "ana\r\n"
    "APPLE\r\n"
    "mango\r\n"
    "b";

// Columns: the key from the third column on, and a line too short to have one.
const std::string columns =
    "1 zulu\r\n"
    "2 alpha\r\n"
    "3\r\n"
    "4 mike\r\n";

std::vector<c_file> sixty_files() {
    std::vector<c_file> files;
    for (int n = 0; n < 60; ++n) files.push_back({"FILES/F" + std::to_string(100 - n) + ".TXT", std::string(n, 'x')});
    return files;
}

TEST(sort, orders_lines_by_the_collating_sequence) {
    const std::string script =
        "SORT < WORDS.TXT\r\n"
        "SORT /R < WORDS.TXT\r\n"
        "SORT /+3 < COLUMNS.TXT\r\n"
        "SORT /r /+3 < COLUMNS.TXT\r\n"
        "TYPE COLUMNS.TXT | SORT /+30\r\n"
        "SORT < WORDS.TXT > SORTED.TXT\r\n"
        "SORT < EMPTY.TXT\r\n";
    test_support::expect_golden(test_support::prompt_session_transcript({{{"WORDS.TXT", words + "\x1A"
                                                                                                "after the Ctrl-Z\r\n"},
                                                                          {"COLUMNS.TXT", columns},
                                                                          {"EMPTY.TXT", ""}},
                                                                         script,
                                                                         {}}),
                                "dos_disk/golden/sort/collating_order.txt");
}

// The listing in reverse order, a screenful at a time: its heading and its lines sort together.
TEST(sort, sorts_a_listing_through_two_pipes) {
    test_support::expect_golden(
        test_support::prompt_session_transcript({sixty_files(), "CD FILES\r\nDIR | SORT /R | MORE\r\n \r\n \r\n", {}}),
        "dos_disk/golden/sort/dir_sort_more.txt");
}

struct sort_error {
    const char* command_line;
    const char* message;  // what the screen shows (the command line is echoed on standard output)
    int exit_code;
};

void PrintTo(const sort_error& e, std::ostream* out) { *out << e.command_line; }

class sort_errors : public testing::TestWithParam<sort_error> {};

TEST_P(sort_errors, are_told_on_standard_error_with_nothing_sorted) {
    const sort_error& e = GetParam();
    const std::vector<c_file> files = {
        {"WORDS.TXT", words}, {"BIG.TXT", std::string(70'000, 'x')}, {"MANY.TXT", std::string(5'000 * 2, '\n')}};
    test_support::expect_refused(files, e.command_line, "", e.message, "", e.exit_code);
}

INSTANTIATE_TEST_SUITE_P(cases, sort_errors,
                         testing::Values(sort_error{"SORT /X < WORDS.TXT", "SORT: Invalid parameter /X\n", 1},
                                         sort_error{"SORT /RX < WORDS.TXT", "SORT: Invalid parameter /RX\n", 1},
                                         sort_error{"SORT WORDS.TXT", "SORT: Invalid parameter WORDS.TXT\n", 1},
                                         sort_error{"SORT /+0 < WORDS.TXT", "SORT: Invalid parameter /+0\n", 1},
                                         sort_error{"SORT /+ < WORDS.TXT", "SORT: Invalid parameter /+\n", 1},
                                         sort_error{"SORT /+2x < WORDS.TXT", "SORT: Invalid parameter /+2x\n", 1},
                                         sort_error{"SORT /+65536 < WORDS.TXT", "SORT: Invalid parameter /+65536\n", 1},
                                         sort_error{"SORT < BIG.TXT", "SORT: Insufficient memory\n", 1},
                                         sort_error{"SORT < MANY.TXT", "SORT: Insufficient memory\n", 1}),
                         [](const testing::TestParamInfo<sort_error>& info) {
                             return "case_" + std::to_string(info.index);
                         });

}  // namespace
