#include "t1400/decimal_seconds.h"

#include <cstdlib>
#include <limits>

namespace t1400 {

namespace {

constexpr std::size_t kept_digits = 17;  // as many as tell any two doubles apart
// The largest text that reads as the largest double, and half the smallest double above 0 (at
// or below it a text reads as 0), in 17 digits.
constexpr std::string_view largest_digits = "17976931348623158";
constexpr int largest_power = 308;
constexpr std::string_view half_smallest_digits = "24703282292062327";
constexpr int half_smallest_power = -324;

// The number `digits` (no leading zero) times ten to `exponent`, with the trailing zeros of
// `digits` moved into `exponent`.
struct digit_string {
    std::string digits;
    long exponent = 0;
};

void drop_trailing_zeros(digit_string& number) {
    while (!number.digits.empty() && number.digits.back() == '0') {
        number.digits.pop_back();
        ++number.exponent;
    }
}

// To at most `count` digits, a half to even as printf rounds a double that holds the number.
void round_to(digit_string& number, std::size_t count) {
    if (number.digits.size() <= count) return;
    const bool half = number.digits[count] == '5' && number.digits.size() == count + 1;
    const bool odd = count > 0 && (number.digits[count - 1] - '0') % 2 == 1;
    const bool up = number.digits[count] > '5' || (number.digits[count] == '5' && (!half || odd));
    number.exponent += static_cast<long>(number.digits.size() - count);
    number.digits.resize(count);
    if (up) {
        std::size_t at = count;
        while (at > 0 && number.digits[at - 1] == '9') number.digits[--at] = '0';
        if (at == 0)
            number.digits.insert(number.digits.begin(), '1');
        else
            ++number.digits[at - 1];
    }
    drop_trailing_zeros(number);
}

// The power of ten of the first digit.
long magnitude(const digit_string& number) { return static_cast<long>(number.digits.size()) - 1 + number.exponent; }

// Compares the first digits of two numbers of the same magnitude.
int compare_digits(std::string digits, std::string_view bound) {
    digits.resize(bound.size(), '0');
    return digits.compare(bound);
}

bool fits_a_double(const digit_string& number) {
    const long power = magnitude(number);
    if (power > largest_power || (power == largest_power && compare_digits(number.digits, largest_digits) > 0))
        return false;
    return power > half_smallest_power ||
           (power == half_smallest_power && compare_digits(number.digits, half_smallest_digits) > 0);
}

digit_string digits_of(decimal_seconds seconds) {
    digit_string number{std::to_string(seconds.significand), seconds.exponent};
    drop_trailing_zeros(number);
    return number;
}

std::string fixed_text(const digit_string& number) {
    const long before_point = static_cast<long>(number.digits.size()) + number.exponent;
    if (number.exponent >= 0) return number.digits + std::string(static_cast<std::size_t>(number.exponent), '0');
    if (before_point > 0) {
        const auto split = static_cast<std::size_t>(before_point);
        return number.digits.substr(0, split) + "." + number.digits.substr(split);
    }
    return "0." + std::string(static_cast<std::size_t>(-before_point), '0') + number.digits;
}

std::string scientific_text(const digit_string& number) {
    const long power = magnitude(number);
    std::string text = number.digits.substr(0, 1);
    if (number.digits.size() > 1) text += "." + number.digits.substr(1);
    const std::string power_digits = std::to_string(std::labs(power));
    return text + (power < 0 ? "e-" : "e+") + (power_digits.size() < 2 ? "0" : "") + power_digits;
}

}  // namespace

std::optional<decimal_seconds> decimal_seconds_from(std::string_view text) {
    digit_string number;
    bool any_digit = false;
    bool past_point = false;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !past_point) {
            past_point = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        any_digit = true;
        if (past_point) --number.exponent;
        if (c != '0' || !number.digits.empty()) number.digits += c;
    }
    if (!any_digit) return std::nullopt;
    if (at < text.size()) {
        if (text[at] != 'e' && text[at] != 'E') return std::nullopt;
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        if (at == text.size()) return std::nullopt;
        long power = 0;
        for (; at < text.size(); ++at) {
            if (text[at] < '0' || text[at] > '9') return std::nullopt;
            // Far past any double's range, a larger power changes nothing.
            if (power < 1'000'000) power = power * 10 + (text[at] - '0');
        }
        number.exponent += negative ? -power : power;
    }
    drop_trailing_zeros(number);
    if (number.digits.empty()) return std::nullopt;
    round_to(number, kept_digits);
    if (!fits_a_double(number)) return std::nullopt;
    return decimal_seconds{std::stoull(number.digits), static_cast<int>(number.exponent)};
}

std::string shortest_text(decimal_seconds seconds) {
    const digit_string number = digits_of(seconds);
    std::string fixed = fixed_text(number);
    std::string scientific = scientific_text(number);
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

std::string six_digit_text(decimal_seconds seconds) {
    digit_string number = digits_of(seconds);
    round_to(number, 6);
    const long power = magnitude(number);
    return power < -4 || power >= 6 ? scientific_text(number) : fixed_text(number);
}

std::chrono::nanoseconds nanoseconds_of(decimal_seconds seconds) {
    constexpr std::uint64_t most = std::numeric_limits<std::chrono::nanoseconds::rep>::max();
    std::uint64_t count = seconds.significand;
    int power = seconds.exponent + 9;
    for (; power < 0 && count != 0; ++power) count /= 10;
    for (; power > 0 && count != 0; --power) {
        if (count > most / 10) return std::chrono::nanoseconds::max();
        count *= 10;
    }
    return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(count));
}

}  // namespace t1400
