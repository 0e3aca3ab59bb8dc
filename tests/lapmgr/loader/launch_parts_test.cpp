// The launcher's pure pieces: taking a typed name apart, the command tail, the environment block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lapmgr/loader/command_tail.h"
#include "lapmgr/loader/environment_block.h"
#include "lapmgr/loader/program_search.h"
#include "lapmgr/shell/argument_vector.h"

namespace {

using namespace std::string_literals;
using lapmgr::program_name;

struct split_case {
    const char* typed;
    program_name expected;
};

class split_program_name_test : public testing::TestWithParam<split_case> {};

TEST_P(split_program_name_test, takes_the_name_apart) {
    const program_name parts = lapmgr::split_program_name(GetParam().typed);
    const program_name& expected = GetParam().expected;
    EXPECT_EQ(parts.drive, expected.drive);
    EXPECT_EQ(parts.directory, expected.directory);
    EXPECT_EQ(parts.name, expected.name);
    EXPECT_EQ(parts.extension, expected.extension);
}

INSTANTIATE_TEST_SUITE_P(names, split_program_name_test,
                         testing::Values(split_case{"prog", {0, "", "prog", ""}},
                                         split_case{"a:prog", {'A', "", "prog", ""}},
                                         split_case{"C:\\TOOLS\\PROG.EXE", {'C', "\\TOOLS\\", "PROG", ".EXE"}},
                                         split_case{"sub/dir\\x.y.com", {0, "sub/dir\\", "x.y", ".com"}},
                                         split_case{"\\TOOLS\\", {0, "\\TOOLS\\", "", ""}},
                                         split_case{"..\\PROG.", {0, "..\\", "PROG", "."}},
                                         split_case{"1:PROG", {0, "", "1:PROG", ""}}));

std::string tail_of(std::vector<std::string> words) {
    std::vector<char*> args = lapmgr::argument_pointers(words);
    return lapmgr::command_tail_text(args.data());
}

TEST(command_tail_text, holds_each_parameter_after_one_blank) {
    EXPECT_EQ(tail_of({"PROG"}), "");
    EXPECT_EQ(tail_of({"PROG", "A", "B"}), " A B");
    EXPECT_EQ(lapmgr::command_tail_text(nullptr), "");
}

TEST(command_tail_text, stops_at_the_first_empty_parameter) { EXPECT_EQ(tail_of({"PROG", "A", "", "B"}), " A"); }

TEST(command_tail_text, stops_at_the_word_that_would_pass_126_bytes) {
    const std::string fits(125, 'x');  // with its blank: 126 bytes
    EXPECT_EQ(tail_of({"PROG", fits, "y"}), " " + fits);
    EXPECT_EQ(tail_of({"PROG", fits + "x"}), "");
    // A short word after the one left out is left out too.
    EXPECT_EQ(tail_of({"PROG", "a", fits, "b"}), " a");
}

TEST(environment_block, copies_the_strings_then_count_word_and_path) {
    const std::string strings = "COMSPEC=A:\\COMMAND.COM\0PATH=C:\\\0"s;
    const std::optional<std::string> block = lapmgr::environment_block(strings, "C:\\PROG.COM");
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, strings + "\0\x01\0C:\\PROG.COM\0"s);
}

TEST(environment_block, stays_below_8192_bytes) {
    const std::string path = "C:\\P.COM";           // block = strings + 1 + 2 + 8 + 1
    const std::string largest(8191 - 12 - 1, 'x');  // one string of this length and its zero
    EXPECT_EQ(lapmgr::environment_block(largest + '\0', path)->size(), 8191U);
    EXPECT_FALSE(lapmgr::environment_block(largest + "x" + '\0', path));
}

TEST(environment_value, finds_the_variable_by_its_whole_name) {
    const std::string strings = "PATHX=no\0PATH=C:\\BIN;\\DOS\0EMPTY=\0"s;
    EXPECT_EQ(lapmgr::environment_value(strings, "PATH"), "C:\\BIN;\\DOS");
    EXPECT_EQ(lapmgr::environment_value(strings, "EMPTY"), "");
    EXPECT_EQ(lapmgr::environment_value(strings, "COMSPEC"), "");
}

}  // namespace
