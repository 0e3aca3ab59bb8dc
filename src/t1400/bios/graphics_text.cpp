#include "t1400/bios/graphics_text.h"

#include "t1400/bios/graphics_pixels.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr unsigned cell_rows = cell_pixel_rows;
constexpr std::uint8_t xor_bit = 0x80;
constexpr std::uint8_t graftabl_vector = 0x1F;

// Bytes of a character cell's pixel row: 2 in the four-colour modes, 1 in mode 6.
unsigned cell_bytes(std::uint8_t mode) { return mode == 6 ? 1 : 2; }

// A glyph row's 8 pixels in 2-bit colour, the leftmost in the top bits.
std::uint16_t four_colour_pixels(std::uint8_t glyph, std::uint8_t colour) {
    std::uint16_t pixels = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
        if (glyph & (0x80 >> bit)) pixels |= static_cast<std::uint16_t>((colour & 3) << (14 - 2 * bit));
    return pixels;
}

void copy_cell_row(machine& m, unsigned from_y, unsigned to_y, offset_t column_offset, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i)
        m.mem.write8(
            video_ram_segment, static_cast<offset_t>(pixel_row_offset(to_y) + column_offset + i),
            m.mem.read8(video_ram_segment, static_cast<offset_t>(pixel_row_offset(from_y) + column_offset + i)));
}

void fill_cell_row(machine& m, unsigned y, offset_t column_offset, unsigned bytes, std::uint8_t fill) {
    for (unsigned i = 0; i < bytes; ++i)
        m.mem.write8(video_ram_segment, static_cast<offset_t>(pixel_row_offset(y) + column_offset + i), fill);
}

// A pixel row of a cell in the four-colour modes folded to one bit a pixel: set where not colour 0.
std::uint8_t pixels_not_colour_0(std::uint16_t row) {
    std::uint8_t bits = 0;
    for (unsigned pixel = 0; pixel < 8; ++pixel)
        if ((row >> (14 - 2 * pixel)) & 3) bits |= static_cast<std::uint8_t>(0x80 >> pixel);
    return bits;
}

}  // namespace

std::uint8_t glyph_row(const machine& m, std::uint8_t character, unsigned row) {
    if (character < 0x80) return rom_font[character * cell_rows + row];
    const offset_t offset = m.mem.read16(0, 4 * graftabl_vector);
    const segment_t segment = m.mem.read16(0, 4 * graftabl_vector + 2);
    return m.mem.read8(segment, static_cast<offset_t>(offset + (character - 0x80) * cell_rows + row));
}

bool has_upper_glyphs(const machine& m) {
    return m.mem.read16(0, 4 * graftabl_vector) != 0 || m.mem.read16(0, 4 * graftabl_vector + 2) != 0;
}

std::array<std::uint8_t, cell_pixel_rows> cell_pixels(const machine& m, cursor_position at) {
    std::array<std::uint8_t, cell_pixel_rows> rows{};
    const std::uint8_t mode = video_mode(m);
    if (!is_graphics_mode(mode) || !on_screen(m, at)) return rows;
    const unsigned bytes = cell_bytes(mode);
    for (unsigned row = 0; row < cell_rows; ++row) {
        const auto offset = static_cast<offset_t>(pixel_row_offset(at.row * cell_rows + row) + at.column * bytes);
        if (bytes == 1) {
            rows[row] = m.mem.read8(video_ram_segment, offset);
        } else {
            const auto pair =
                static_cast<std::uint16_t>(m.mem.read8(video_ram_segment, offset) << 8 |
                                           m.mem.read8(video_ram_segment, static_cast<offset_t>(offset + 1)));
            rows[row] = pixels_not_colour_0(pair);
        }
    }
    return rows;
}

std::uint8_t read_graphics_character(const machine& m, cursor_position at) {
    const std::array<std::uint8_t, cell_pixel_rows> pixels = cell_pixels(m, at);
    for (unsigned character = 0; character <= 0xFF; ++character) {
        unsigned row = 0;
        while (row < cell_rows && glyph_row(m, static_cast<std::uint8_t>(character), row) == pixels[row]) ++row;
        if (row == cell_rows) return static_cast<std::uint8_t>(character);
    }
    return 0;
}

void draw_graphics_character(machine& m, cursor_position at, std::uint8_t character, std::uint8_t colour) {
    const std::uint8_t mode = video_mode(m);
    if (!is_graphics_mode(mode) || !on_screen(m, at)) return;
    const unsigned bytes = cell_bytes(mode);
    for (unsigned row = 0; row < cell_rows; ++row) {
        const std::uint8_t glyph = glyph_row(m, character, row);
        const std::uint16_t pixels = bytes == 1 ? (colour & 1 ? glyph : 0) : four_colour_pixels(glyph, colour);
        const offset_t offset = static_cast<offset_t>(pixel_row_offset(at.row * cell_rows + row) + at.column * bytes);
        for (unsigned i = 0; i < bytes; ++i) {
            const auto value = static_cast<std::uint8_t>(pixels >> (8 * (bytes - 1 - i)));
            const auto cell = static_cast<offset_t>(offset + i);
            const std::uint8_t old = m.mem.read8(video_ram_segment, cell);
            m.mem.write8(video_ram_segment, cell, colour & xor_bit ? static_cast<std::uint8_t>(old ^ value) : value);
        }
    }
}

void scroll_graphics_window(machine& m, screen_window window, unsigned lines, scroll_direction direction,
                            std::uint8_t fill) {
    const std::uint8_t mode = video_mode(m);
    if (!is_graphics_mode(mode)) return;
    const unsigned height = window.bottom - window.top + 1;
    if (lines == 0 || lines > height) lines = height;
    const unsigned bytes = cell_bytes(mode) * (window.right - window.left + 1);
    const auto column_offset = static_cast<offset_t>(window.left * cell_bytes(mode));
    for (unsigned n = 0; n < height; ++n) {
        // Up moves rows from the top down, down from the bottom up, so no row is overwritten before it moves.
        const unsigned row = direction == scroll_direction::up ? window.top + n : window.bottom - n;
        const bool moved = n + lines < height;
        const unsigned from = direction == scroll_direction::up ? row + lines : row - lines;
        for (unsigned line = 0; line < cell_rows; ++line) {
            if (moved)
                copy_cell_row(m, from * cell_rows + line, row * cell_rows + line, column_offset, bytes);
            else
                fill_cell_row(m, row * cell_rows + line, column_offset, bytes, fill);
        }
    }
}

}  // namespace t1400
