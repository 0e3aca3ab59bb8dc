#include "terminal/screen_cells.h"

#include <bit>
#include <cstdint>
#include <unordered_map>

#include "t1400/bios/graphics_text.h"

namespace t1400 {

namespace {

constexpr std::uint8_t reverse_attribute = 0x70;
constexpr std::uint64_t all_set = ~std::uint64_t{0};

// A cell's 8 pixel rows as one word, the top row in the high byte.
std::uint64_t packed(const std::array<std::uint8_t, cell_pixel_rows>& rows) {
    std::uint64_t word = 0;
    for (const std::uint8_t row : rows) word = word << 8 | row;
    return word;
}

std::uint64_t glyph_word(const machine& m, std::uint8_t character) {
    std::array<std::uint8_t, cell_pixel_rows> rows{};
    for (unsigned row = 0; row < cell_pixel_rows; ++row) rows[row] = glyph_row(m, character, row);
    return packed(rows);
}

using glyph_table = std::unordered_map<std::uint64_t, screen_cell>;

// Where glyphs look alike the printable characters win, then the table's upper half (only when
// INT 1Fh gives one: without, those "glyphs" are whatever lies at 0000:0000), then the controls;
// a glyph itself before another's inverse.
std::vector<std::uint8_t> glyph_order(const machine& m) {
    std::vector<std::uint8_t> order;
    for (unsigned c = 0x20; c < 0x7F; ++c) order.push_back(static_cast<std::uint8_t>(c));
    if (has_upper_glyphs(m))
        for (unsigned c = 0x80; c <= 0xFF; ++c) order.push_back(static_cast<std::uint8_t>(c));
    for (unsigned c = 0x01; c < 0x20; ++c) order.push_back(static_cast<std::uint8_t>(c));
    order.push_back(0x7F);
    return order;
}

glyph_table glyphs_drawn(const machine& m) {
    glyph_table table;
    for (const bool reversed : {false, true})
        for (const std::uint8_t c : glyph_order(m)) {
            const std::uint64_t word = glyph_word(m, c) ^ (reversed ? all_set : 0);
            if (word != 0 && word != all_set)
                table.emplace(word, screen_cell{c, reversed ? reverse_attribute : blank_attribute});
        }
    return table;
}

constexpr std::uint64_t top_half = 0xFFFFFFFF00000000, bottom_half = ~top_half;
constexpr std::uint64_t left_half = 0xF0F0F0F0F0F0F0F0, right_half = ~left_half;

// Pixels all in one half of the cell show as that half block, so a drawn line or outline keeps
// its place in the cell; others as a shade by how many are set.
std::uint8_t shade_of(std::uint64_t pixels) {
    constexpr std::uint8_t light = 0xB0, medium = 0xB1, dark = 0xB2, full = 0xDB;
    constexpr std::pair<std::uint64_t, std::uint8_t> halves[] = {
        {top_half, 0xDF}, {bottom_half, 0xDC}, {left_half, 0xDD}, {right_half, 0xDE}};
    const int set = std::popcount(pixels);
    if (set == 0) return ' ';
    if (set == 64) return full;
    for (const auto& [half, block] : halves)
        if ((pixels & ~half) == 0) return block;
    return set <= 21 ? light : set <= 42 ? medium : dark;
}

std::vector<screen_cell> graphics_cells(const machine& m, unsigned columns) {
    const glyph_table glyphs = glyphs_drawn(m);
    std::vector<screen_cell> cells(screen_rows * columns);
    for (unsigned row = 0; row < screen_rows; ++row)
        for (unsigned column = 0; column < columns; ++column) {
            const std::uint64_t pixels = packed(cell_pixels(m, {row, column}));
            const auto glyph = glyphs.find(pixels);
            cells[row * columns + column] = glyph != glyphs.end() ? glyph->second : screen_cell{shade_of(pixels)};
        }
    return cells;
}

// One cell's pixels against the glyphs in the table's order, without building the table.
screen_cell graphics_cell(const machine& m, std::uint64_t pixels) {
    if (pixels != 0 && pixels != all_set)
        for (const bool reversed : {false, true})
            for (const std::uint8_t c : glyph_order(m))
                if ((glyph_word(m, c) ^ (reversed ? all_set : 0)) == pixels)
                    return {c, reversed ? reverse_attribute : blank_attribute};
    return {shade_of(pixels)};
}

}  // namespace

screen_cell screen_cell_at(const machine& m, cursor_position at) {
    if (!is_graphics_mode(video_mode(m))) return read_cell(m, active_page(m), at);
    return graphics_cell(m, packed(cell_pixels(m, at)));
}

std::vector<screen_cell> screen_cells(const machine& m, unsigned columns) {
    return is_graphics_mode(video_mode(m)) ? graphics_cells(m, columns) : shown_cells(m, columns);
}

}  // namespace t1400
