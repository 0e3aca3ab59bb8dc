// The 80-column rows of LAPMGR's boxed screens, in code page 437, built at compile time so
// that every row is exactly one screen row wide. A row carries no line end: on the 80-column
// display the wrap at the last column starts the next one.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace lapmgr::box {

constexpr std::size_t row_width = 80;
constexpr std::size_t inner_width = row_width - 2;

// The row's bytes and a terminating NUL, ready for one printf call.
using row = std::array<char, row_width + 1>;

constexpr char top_left = '\xC9';
constexpr char horizontal = '\xCD';
constexpr char top_right = '\xBB';
constexpr char vertical = '\xBA';
constexpr char divider_left = '\xCC';
constexpr char divider_right = '\xB9';
constexpr char bottom_left = '\xC8';
constexpr char bottom_right = '\xBC';

constexpr row rule_row(char left, char right) {
    row r{};
    r[0] = left;
    for (std::size_t i = 1; i <= inner_width; ++i) r[i] = horizontal;
    r[row_width - 1] = right;
    r[row_width] = '\0';
    return r;
}

// `indent` blanks, the text, blanks up to the right border. Used only in constant
// expressions, where a text too wide for the row stops the build.
constexpr row text_row(std::size_t indent, std::string_view text) {
    if (indent + text.size() > inner_width) throw "text wider than a box row";
    row r{};
    r[0] = vertical;
    for (std::size_t i = 1; i <= inner_width; ++i) r[i] = ' ';
    for (std::size_t i = 0; i < text.size(); ++i) r[1 + indent + i] = text[i];
    r[row_width - 1] = vertical;
    r[row_width] = '\0';
    return r;
}

constexpr row top = rule_row(top_left, top_right);
constexpr row divider = rule_row(divider_left, divider_right);
constexpr row bottom = rule_row(bottom_left, bottom_right);

}  // namespace lapmgr::box
