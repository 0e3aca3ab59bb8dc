// A number of seconds exactly as written in decimal: significand times ten to the exponent,
// "2.5" is 25 and -1. It reads, shows and compares without floating point, so that the programs
// hold none of the C++ library's binary conversions (and need no math library for them).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace t1400 {

struct decimal_seconds {
    std::uint64_t significand = 0;  // at most 17 digits; 0 is no time
    int exponent = 0;
};

// Digits with an optional point and exponent ("60", "2.5", ".5", "1e3", "25E-1"), of a value a
// double holds, as std::from_chars reads a double; nothing for any other text, a sign included.
// Digits past the 17th are rounded off.
std::optional<decimal_seconds> decimal_seconds_from(std::string_view text);

// In the fewest characters, fixed or scientific, fixed on a tie, as std::to_chars writes a
// double: "2.5", "1000", "1e+05".
std::string shortest_text(decimal_seconds seconds);

// Rounded to six digits, as printf's %g writes it: "2.5", "100000", "1e+06".
std::string six_digit_text(decimal_seconds seconds);

// Rounded down to whole nanoseconds, the largest duration for more.
std::chrono::nanoseconds nanoseconds_of(decimal_seconds seconds);

}  // namespace t1400
