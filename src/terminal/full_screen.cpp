#include "terminal/full_screen.h"

#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/views/cp437.h"
#include "terminal/attributes.h"
#include "terminal/screen_cells.h"
#include "terminal/wide_cells.h"

namespace t1400 {

namespace {

constexpr std::uint16_t cursor_hidden_bit = 0x2000;  // in the cursor shape: start line bit 5

bool same(const screen_cell& a, const screen_cell& b) {
    return a.character == b.character && a.attribute == b.attribute;
}

// The terminal columns a cell takes: two in the 40-column modes, which fill the same width.
unsigned cell_width(unsigned columns) { return screen_window_size.columns / columns; }

void move_cursor(std::string& out, unsigned row, unsigned column) {
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

// The cursor where the BIOS keeps it, hidden when its shape is off or it stands off the screen.
void draw_cursor(const machine& m, full_screen_view& view, std::string& out) {
    const cursor_position cursor = cursor_of(m, active_page(m));
    const bool hidden = (m.mem.read16(layout::bios_data_segment, layout::bda_cursor_shape) & cursor_hidden_bit) != 0;
    const bool shown = !hidden && on_screen(m, cursor) && is_text_mode(video_mode(m));
    if (out.empty() && shown == view.cursor_shown &&
        (!shown || (cursor.row == view.cursor.row && cursor.column == view.cursor.column)))
        return;
    if (shown) move_cursor(out, cursor.row, cursor.column * cell_width(view.columns));
    out += shown ? "\x1b[?25h" : "\x1b[?25l";
    view.cursor = cursor;
    view.cursor_shown = shown;
}

bool too_small(window_size window) {
    const bool known = window.columns != 0 && window.rows != 0;
    return known && (window.columns < screen_window_size.columns || window.rows < screen_window_size.rows);
}

std::string too_small_notice(window_size window) {
    return "\x1b[0m\x1b[H\x1b[2J\x1b[?25lThe window is " + std::to_string(window.columns) + "x" +
           std::to_string(window.rows) + ";\r\nthe laptop's screen needs " +
           std::to_string(screen_window_size.columns) + "x" + std::to_string(screen_window_size.rows) + ".";
}

}  // namespace

void resize_full_screen(full_screen_view& view, window_size size) {
    view.window = size;
    view.drawn = false;
    view.told_too_small = false;
}

std::string next_frame(full_screen_view& view, const machine& m) {
    if (too_small(view.window)) {
        if (view.told_too_small) return {};
        view.told_too_small = true;
        view.cursor_shown = false;
        return too_small_notice(view.window);
    }
    const unsigned columns = video_columns(m) <= 40 ? 40 : 80;
    std::vector<screen_cell> cells = screen_cells(m, columns);
    std::string out;
    if (!view.drawn || view.columns != columns) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        view.cells.assign(cells.size(), screen_cell{' ', normal_attribute});
        view.columns = columns;
        view.drawn = true;
    }
    std::uint8_t attribute = normal_attribute;
    bool attribute_known = false;
    bool cursor_follows = false;  // the terminal's cursor stands on the cell to draw next
    for (unsigned at = 0; at < cells.size(); ++at) {
        if (same(cells[at], view.cells[at])) {
            cursor_follows = false;
            continue;
        }
        const unsigned row = at / columns;
        const unsigned column = at % columns;
        if (!cursor_follows || column == 0) move_cursor(out, row, column * cell_width(columns));
        if (!attribute_known || cells[at].attribute != attribute) {
            attribute = cells[at].attribute;
            attribute_known = true;
            out += attribute_sgr(attribute);
        }
        if (cell_width(columns) == 2)
            out += wide_glyph(cells[at].character);
        else
            out += cp437_glyph(cells[at].character);
        view.cells[at] = cells[at];
        cursor_follows = true;
    }
    if (attribute_known) out += attribute_sgr(normal_attribute);
    draw_cursor(m, view, out);
    return out;
}

}  // namespace t1400
