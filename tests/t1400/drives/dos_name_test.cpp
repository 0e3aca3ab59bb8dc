// DOS names: path components into 8+3 form, host names DOS can see, and pattern matching.
#include "t1400/drives/dos_name.h"

#include <gtest/gtest.h>

namespace t1400 {
namespace {

struct component_case {
    std::string component;
    bool wildcards;
    std::optional<std::string> fcb;  // the 11 characters, or invalid
};

class component : public ::testing::TestWithParam<component_case> {};

TEST_P(component, takes_dos_8_3_form) {
    const auto name = component_to_fcb(GetParam().component, GetParam().wildcards);
    EXPECT_EQ(name ? std::optional<std::string>(std::string(name->begin(), name->end())) : std::nullopt,
              GetParam().fcb);
}

INSTANTIATE_TEST_SUITE_P(
    cases, component,
    ::testing::Values(component_case{"readme.txt", false, "README  TXT"}, component_case{"PROG", false, "PROG       "},
                      component_case{"verylongname.text", false, "VERYLONGTEX"},  // cut as DOS cuts
                      component_case{"$~!#%&'()-.@^_`{}", false, "$~!#%&'(@^_"},
                      component_case{"..", false, "..         "}, component_case{"*", true, "????????   "},
                      component_case{"*.*", true, "???????????"}, component_case{"a*b.?x*", true, "A????????X?"},
                      component_case{"*", false, std::nullopt}, component_case{".txt", false, std::nullopt},
                      component_case{"a.b.c", false, std::nullopt}, component_case{"a b", false, std::nullopt},
                      component_case{"a+b", false, std::nullopt},
                      component_case{"longname[1].txt", false,
                                     std::nullopt},  // a refused character, even where cut off
                      component_case{"caf\xC3\xA9", false, std::nullopt}, component_case{"", false, std::nullopt}));

struct host_name_case {
    std::string host_name;
    std::optional<std::string> dos_name;
};

class host_name : public ::testing::TestWithParam<host_name_case> {};

TEST_P(host_name, is_seen_by_dos_only_when_it_is_8_3_as_it_stands) {
    EXPECT_EQ(dos_name_of_host_name(GetParam().host_name), GetParam().dos_name);
}

INSTANTIATE_TEST_SUITE_P(cases, host_name,
                         ::testing::Values(host_name_case{"ReadMe.txt", "README.TXT"}, host_name_case{"PROG", "PROG"},
                                           host_name_case{"12345678.123", "12345678.123"},
                                           host_name_case{"123456789", std::nullopt},
                                           host_name_case{"name.html", std::nullopt},
                                           host_name_case{"name.", std::nullopt},
                                           host_name_case{".profile", std::nullopt}, host_name_case{".", std::nullopt},
                                           host_name_case{"..", std::nullopt}, host_name_case{"a?b", std::nullopt}));

TEST(fcb_pattern, question_marks_match_the_blank_padding_too) {
    const auto pattern = *component_to_fcb("???.*", true);
    EXPECT_TRUE(fcb_matches(pattern, *component_to_fcb("AB.C", false)));
    EXPECT_TRUE(fcb_matches(pattern, *component_to_fcb("ABC", false)));
    EXPECT_FALSE(fcb_matches(pattern, *component_to_fcb("ABCD", false)));
    EXPECT_FALSE(fcb_matches(*component_to_fcb("*", true), *component_to_fcb("A.B", false)));
    EXPECT_EQ(fcb_to_text(*component_to_fcb("a.b", false)), "A.B");
    EXPECT_EQ(fcb_to_text(*component_to_fcb("abc", false)), "ABC");
}

}  // namespace
}  // namespace t1400
