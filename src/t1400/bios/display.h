// The text display as the BIOS keeps it: mode, page and cursors in the BIOS data area, the
// cells (character, attribute) in the video RAM at B800h. Plain reads and writes, no policy.
#pragma once

#include <cstdint>
#include <vector>

namespace t1400 {

struct machine;

constexpr unsigned screen_rows = 25;
constexpr unsigned cursor_slots = 8;  // the BIOS data area keeps a cursor for pages 0-7
constexpr std::uint8_t blank_attribute = 0x07;

struct cursor_position {
    unsigned row = 0;
    unsigned column = 0;
};

struct screen_cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = blank_attribute;
};

// Rows top..bottom and columns left..right, inclusive.
struct screen_window {
    unsigned top = 0, left = 0, bottom = 0, right = 0;
};

enum class scroll_direction { up, down };

bool is_text_mode(std::uint8_t mode);
bool is_known_mode(std::uint8_t mode);

std::uint8_t video_mode(const machine& m);
unsigned video_columns(const machine& m);
std::uint8_t active_page(const machine& m);
unsigned page_count(const machine& m);
screen_window whole_screen(const machine& m);

cursor_position cursor_of(const machine& m, std::uint8_t page);
void store_cursor(machine& m, std::uint8_t page, cursor_position at);
bool on_screen(const machine& m, cursor_position at);

// Cells off the screen read as blank and ignore writes.
screen_cell read_cell(const machine& m, std::uint8_t page, cursor_position at);
void write_cell(machine& m, std::uint8_t page, cursor_position at, screen_cell cell);

// What the display shows now, row by row, `columns` cells to a row: the active page in a text
// mode, blank cells in a graphics mode.
std::vector<screen_cell> shown_cells(const machine& m, unsigned columns);

// Moves the active page's window (not inverted) `lines` rows; 0, or at least its height, blanks it.
void scroll_window(machine& m, screen_window window, unsigned lines, scroll_direction direction,
                   std::uint8_t attribute);

// The BIOS data area and the video RAM as a mode set leaves them (page 0, cursors at 0,0,
// text cells blank with attribute 07h, graphics RAM zero). `mode` must be known.
void reset_display(machine& m, std::uint8_t mode);

}  // namespace t1400
