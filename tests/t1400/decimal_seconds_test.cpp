#include "t1400/decimal_seconds.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// What the C++ library's double reads and writes, the behaviour decimal_seconds keeps.
std::optional<double> double_from(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

std::string shortest_of(double value) {
    std::array<char, 32> text{};
    return std::string(text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr);
}

std::string six_digits_of(double value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%g", value);
    return text.data();
}

TEST(decimal_seconds, read_as_a_double_would_be) {
    const char* const texts[] = {
        "60",
        "2.5",
        "1e3",
        ".5",
        "5.",
        "000060",
        "1E+2",
        "25e-1",
        "1e0",
        "99999999999999999999",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "1.8e308",
        "1e309",
        "1e99999999999",
        "3e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "2e-324",
        "1e-400",
        "0",
        "0.0",
        "0e5",
        "-1",
        "-0",
        "-2.5",
        "+1",
        "inf",
        "nan",
        "infinity",
        "",
        ".",
        "e5",
        ".e5",
        "1e",
        "1e+",
        "1e-",
        "1e+-2",
        "1..2",
        "1.2.3",
        " 1",
        "1 ",
        "0x10",
        "1,5",
        "1e2.5",
    };
    for (const char* text : texts)
        EXPECT_EQ(t1400::decimal_seconds_from(text).has_value(), double_from(text).has_value()) << '"' << text << '"';
}

// Numbers of up to 15 digits, which a double holds to the digit, in its range of full precision.
TEST(decimal_seconds, written_as_a_double_would_be) {
    const char* const texts[] = {
        "60",      "2.5",     "2.50",     "1e3",     "12.5e-1",  "0.1",         "0.05",          "100000",
        "10000",   "1e5",     "1000000",  "0.001",   "0.0001",   "0.000012345", "123456789",     "1234567",
        "1234565", "1234575", "999999.5", "9999995", "0.999999", "0.9999995",   "1.23456789e-7", "123456789012345",
        "1e-300",  "1e300",   "1e22",     "1e23",
    };
    for (const char* text : texts) {
        const double expected = *double_from(text);
        const t1400::decimal_seconds seconds = *t1400::decimal_seconds_from(text);
        EXPECT_EQ(t1400::shortest_text(seconds), shortest_of(expected)) << text;
        EXPECT_EQ(t1400::six_digit_text(seconds), six_digits_of(expected)) << text;
    }
}

// Past 17 digits the text's own digits are rounded, not the double nearest to it.
TEST(decimal_seconds, rounded_to_17_digits) {
    EXPECT_EQ(t1400::shortest_text(*t1400::decimal_seconds_from("123456789012345678901234")), "1.2345678901234568e+23");
}

TEST(decimal_seconds, in_nanoseconds_rounded_down_and_capped) {
    const std::pair<const char*, std::chrono::nanoseconds::rep> cases[] = {
        {"60", 60'000'000'000},
        {"2.5", 2'500'000'000},
        {"0.0000000015", 1},
        {"1e-10", 0},
        {"9223372036.854775807", 9'223'372'036'854'775'800},  // the 17 digits kept
        {"9.3e9", std::chrono::nanoseconds::max().count()},
        {"1e300", std::chrono::nanoseconds::max().count()},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(t1400::nanoseconds_of(*t1400::decimal_seconds_from(text)).count(), expected) << text;
}

}  // namespace
