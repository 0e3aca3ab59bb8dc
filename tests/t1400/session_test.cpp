#include "t1400/session.h"

#include <gtest/gtest.h>

#include "lapmgr/shell/argument_vector.h"

namespace {

using words = std::vector<std::string>;

// What the host's argument vector holds is what LAPMGR's start-up gets back from the tail.
TEST(command_tail, splits_back_into_the_words_typed) {
    const std::vector<words> cases = {
        {},
        {"MAP"},
        {"LOAD", "PROG.COM", "A", "B"},
        {"two words", "x"},
        {"tab\there"},
        {""},
        {"LOAD", "", "after empty"},
        {"say \"hi\"", "a\"b"},
        {"ends in backslash\\", "C:\\DIR\\"},
        {"\\"},
        {"\\\"", "x\\\\\"y"},
    };
    for (const words& typed : cases) {
        const auto tail = t1400::build_command_tail(typed);
        ASSERT_TRUE(tail.has_value());
        words expected{"A:\\LAPMGR.EXE"};
        expected.insert(expected.end(), typed.begin(), typed.end());
        EXPECT_EQ(lapmgr::split_command_tail("A:\\LAPMGR.EXE", *tail), expected) << "tail: " << *tail;
    }
}

TEST(command_tail, is_written_as_dos_writes_it) {
    EXPECT_EQ(t1400::build_command_tail({}), "");
    EXPECT_EQ(t1400::build_command_tail({"MAP"}), " MAP");
    EXPECT_EQ(t1400::build_command_tail({"LOAD", "A B"}), " LOAD \"A B\"");
}

TEST(command_tail, longer_than_dos_allows_is_refused) {
    EXPECT_TRUE(t1400::build_command_tail({std::string(125, 'x')}).has_value());  // 126 with its blank
    EXPECT_FALSE(t1400::build_command_tail({std::string(126, 'x')}).has_value());
    EXPECT_FALSE(t1400::build_command_tail({std::string(124, 'x'), ""}).has_value());
}

}  // namespace
