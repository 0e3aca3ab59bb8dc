#include "t1400/bios/display.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

using layout::bios_data_segment;

constexpr unsigned video_ram_bytes = 0x4000;
constexpr unsigned widest_text_row = 80;
constexpr std::uint16_t blank_word = 0x0720;

struct mode_facts {
    std::uint16_t columns;
    std::uint16_t page_bytes;
    bool text;
    bool monochrome;
    std::uint8_t mode_control;  // the CGA's mode select register: width, graphics, colour burst, video on, blink
    std::uint8_t palette;       // the colour select register: bright palette 1 on black; mode 6 white ink
};

// Modes 0-6 of the colour adapter and 7, monochrome text, which this laptop keeps at B800h too.
constexpr std::array<mode_facts, 8> mode_table = {{
    {40, 0x0800, true, false, 0x2C, 0x30},
    {40, 0x0800, true, false, 0x28, 0x30},
    {80, 0x1000, true, false, 0x2D, 0x30},
    {80, 0x1000, true, false, 0x29, 0x30},
    {40, 0x4000, false, false, 0x2A, 0x30},
    {40, 0x4000, false, false, 0x2E, 0x30},
    {80, 0x4000, false, false, 0x1E, 0x3F},
    {80, 0x1000, true, true, 0x29, 0x30},
}};

std::uint16_t page_bytes(const machine& m) { return m.mem.read16(bios_data_segment, layout::bda_video_page_size); }

offset_t cursor_slot(std::uint8_t page) { return static_cast<offset_t>(layout::bda_cursor_positions + 2 * page); }

// Offsets wrap at 16 bits, so even a damaged data area keeps cells inside B800:0000-FFFF.
offset_t cell_offset(const machine& m, std::uint8_t page, cursor_position at) {
    return static_cast<offset_t>(page * page_bytes(m) + 2 * (at.row * video_columns(m) + at.column));
}

}  // namespace

bool is_known_mode(std::uint8_t mode) { return mode < mode_table.size(); }
bool is_text_mode(std::uint8_t mode) { return is_known_mode(mode) && mode_table[mode].text; }

std::uint8_t video_mode(const machine& m) { return m.mem.read8(bios_data_segment, layout::bda_video_mode); }
// A program may write any count there; the adapter shows 1 to 80 columns.
unsigned video_columns(const machine& m) {
    return std::clamp<unsigned>(m.mem.read16(bios_data_segment, layout::bda_video_columns), 1, widest_text_row);
}
std::uint8_t active_page(const machine& m) { return m.mem.read8(bios_data_segment, layout::bda_active_page); }

unsigned page_count(const machine& m) {
    const unsigned bytes = page_bytes(m);
    return bytes == 0 ? 1 : std::min(cursor_slots, video_ram_bytes / bytes);
}

screen_window whole_screen(const machine& m) { return {0, 0, screen_rows - 1, video_columns(m) - 1}; }

cursor_position cursor_of(const machine& m, std::uint8_t page) {
    const std::uint16_t word = m.mem.read16(bios_data_segment, cursor_slot(page));
    return {static_cast<unsigned>(word >> 8), static_cast<unsigned>(word & 0xFF)};
}

void store_cursor(machine& m, std::uint8_t page, cursor_position at) {
    m.mem.write16(bios_data_segment, cursor_slot(page), static_cast<std::uint16_t>((at.row << 8) | (at.column & 0xFF)));
}

bool on_screen(const machine& m, cursor_position at) { return at.row < screen_rows && at.column < video_columns(m); }

screen_cell read_cell(const machine& m, std::uint8_t page, cursor_position at) {
    if (!on_screen(m, at)) return {};
    const offset_t offset = cell_offset(m, page, at);
    return {m.mem.read8(layout::video_segment, offset),
            m.mem.read8(layout::video_segment, static_cast<offset_t>(offset + 1))};
}

std::vector<screen_cell> shown_cells(const machine& m, unsigned columns) {
    std::vector<screen_cell> cells(screen_rows * columns);
    if (!is_text_mode(video_mode(m))) return cells;
    const std::uint8_t page = active_page(m);
    for (unsigned row = 0; row < screen_rows; ++row)
        for (unsigned column = 0; column < columns; ++column)
            cells[row * columns + column] = read_cell(m, page, {row, column});
    return cells;
}

void write_cell(machine& m, std::uint8_t page, cursor_position at, screen_cell cell) {
    if (!on_screen(m, at)) return;
    const offset_t offset = cell_offset(m, page, at);
    m.mem.write8(layout::video_segment, offset, cell.character);
    m.mem.write8(layout::video_segment, static_cast<offset_t>(offset + 1), cell.attribute);
}

namespace {

// Where the window's rows lie in the video RAM, when they are one piece there: a window as wide
// as the screen (the teletype's scroll) whose cells are all in the video RAM, as they are in
// every sound data area.
std::optional<linear_t> window_in_video_ram(const machine& m, std::uint8_t page, const screen_window& w) {
    const unsigned columns = video_columns(m);
    if (w.left != 0 || w.right + 1 != columns || w.top > w.bottom || w.bottom >= screen_rows) return std::nullopt;
    const unsigned first = page * page_bytes(m) + 2 * w.top * columns;
    if (first + 2 * (w.bottom + 1 - w.top) * columns > video_ram_bytes) return std::nullopt;
    return to_linear(layout::video_segment, 0) + first;
}

// The cells moved at once; false when they are not in one piece of the video RAM.
bool scroll_in_one_piece(machine& m, std::uint8_t page, const screen_window& w, unsigned lines, bool up,
                         std::uint8_t attribute) {
    const auto first = window_in_video_ram(m, page, w);
    if (!first) return false;
    std::uint8_t* const cells = &m.mem.raw()[*first];
    const std::size_t row_bytes = 2 * (w.right + 1);
    const std::size_t kept = (w.bottom + 1 - w.top - lines) * row_bytes;
    const std::size_t moved = lines * row_bytes;
    std::memmove(up ? cells : cells + moved, up ? cells + moved : cells, kept);
    std::uint8_t* const blanked = up ? cells + kept : cells;
    for (std::size_t at = 0; at < moved; at += 2) {
        blanked[at] = ' ';
        blanked[at + 1] = attribute;
    }
    return true;
}

}  // namespace

void scroll_window(machine& m, screen_window window, unsigned lines, scroll_direction direction,
                   std::uint8_t attribute) {
    const std::uint8_t page = active_page(m);
    const unsigned height = window.bottom - window.top + 1;
    if (lines == 0 || lines > height) lines = height;
    const bool up = direction == scroll_direction::up;
    if (scroll_in_one_piece(m, page, window, lines, up, attribute)) return;
    for (unsigned i = 0; i < height; ++i) {
        const unsigned row = up ? window.top + i : window.bottom - i;
        const bool moved_in = i + lines < height;
        const unsigned source_row = up ? row + lines : row - lines;
        for (unsigned column = window.left; column <= window.right; ++column) {
            const screen_cell cell = moved_in ? read_cell(m, page, {source_row, column}) : screen_cell{' ', attribute};
            write_cell(m, page, {row, column}, cell);
        }
    }
}

void reset_display(machine& m, std::uint8_t mode) {
    const mode_facts& facts = mode_table[mode];
    m.mem.write8(bios_data_segment, layout::bda_video_mode, mode);
    m.mem.write16(bios_data_segment, layout::bda_video_columns, facts.columns);
    m.mem.write16(bios_data_segment, layout::bda_video_page_size, facts.page_bytes);
    m.mem.write16(bios_data_segment, layout::bda_video_page_start, 0);
    for (std::uint8_t page = 0; page < cursor_slots; ++page) store_cursor(m, page, {});
    m.mem.write16(bios_data_segment, layout::bda_cursor_shape, facts.monochrome ? 0x0B0C : 0x0607);
    m.mem.write8(bios_data_segment, layout::bda_active_page, 0);
    m.mem.write16(bios_data_segment, layout::bda_crtc_port, facts.monochrome ? 0x03B4 : 0x03D4);
    m.mem.write8(bios_data_segment, layout::bda_mode_control, facts.mode_control);
    m.mem.write8(bios_data_segment, layout::bda_palette, facts.palette);
    m.mem.write8(bios_data_segment, layout::bda_rows_minus_one, screen_rows - 1);
    const std::uint16_t fill = facts.text ? blank_word : 0;
    for (offset_t offset = 0; offset < video_ram_bytes; offset += 2) m.mem.write16(layout::video_segment, offset, fill);
}

}  // namespace t1400
