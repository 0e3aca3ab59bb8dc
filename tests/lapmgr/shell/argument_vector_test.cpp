#include "lapmgr/shell/argument_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct split_case {
    const char* tail;
    std::vector<std::string> words;  // after the own path
};

class split_command_tail_test : public testing::TestWithParam<split_case> {};

TEST_P(split_command_tail_test, gives_own_path_then_the_words) {
    const split_case& c = GetParam();
    std::vector<std::string> expected{"A:\\LAPMGR.EXE"};
    expected.insert(expected.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(lapmgr::split_command_tail("A:\\LAPMGR.EXE", c.tail), expected);
}

INSTANTIATE_TEST_SUITE_P(tails, split_command_tail_test,
                         testing::Values(split_case{"", {}}, split_case{" \t  ", {}}, split_case{" map", {"map"}},
                                         split_case{"\tLOAD  prog\t a  b ", {"LOAD", "prog", "a", "b"}},
                                         split_case{" \"two words\" x", {"two words", "x"}},
                                         split_case{" \"\" x", {"", "x"}}, split_case{" a\"b c\"d", {"ab cd"}},
                                         split_case{" \\\"quoted\\\"", {"\"quoted\""}},
                                         split_case{" \"say \\\"hi\\\" now\"", {"say \"hi\" now"}},
                                         split_case{" C:\\TSR\\KEEP.COM a\\", {"C:\\TSR\\KEEP.COM", "a\\"}},
                                         split_case{" \"open to the end  ", {"open to the end  "}},
                                         split_case{" \"tab\tinside\"", {"tab\tinside"}},
                                         split_case{" m\x84p", {"m\x84p"}}));

TEST(argument_pointers, point_into_the_words_and_end_with_null) {
    std::vector<std::string> words{"A:\\LAPMGR.EXE", "map"};
    std::vector<char*> argv = lapmgr::argument_pointers(words);
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[2], nullptr);
    argv[1][0] = 'M';
    EXPECT_EQ(words[1], "Map");
}

}  // namespace
