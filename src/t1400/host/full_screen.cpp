// The full-screen view: video memory against the last frame, the changed cells drawn.
#include <string>

#include "t1400/bios/display.h"
#include "t1400/host/cp437.h"
#include "t1400/host/terminal.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr std::uint16_t cursor_hidden_bit = 0x2000;  // in the cursor shape: start line bit 5

bool same(const screen_cell& a, const screen_cell& b) {
    return a.character == b.character && a.attribute == b.attribute;
}

void move_cursor(std::string& out, unsigned row, unsigned column) {
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

// The cells the laptop shows now: the active page of a text mode; a graphics mode shows as blank.
std::vector<screen_cell> shown_cells(const machine& m, unsigned columns) {
    std::vector<screen_cell> cells(screen_rows * columns);
    if (!is_text_mode(video_mode(m))) return cells;
    const std::uint8_t page = active_page(m);
    for (unsigned row = 0; row < screen_rows; ++row)
        for (unsigned column = 0; column < columns; ++column)
            cells[row * columns + column] = read_cell(m, page, {row, column});
    return cells;
}

// The cursor where the BIOS keeps it, hidden when its shape is off or it stands off the screen.
void draw_cursor(const machine& m, full_screen_frame& frame, std::string& out) {
    const cursor_position cursor = cursor_of(m, active_page(m));
    const bool hidden = (m.mem.read16(layout::bios_data_segment, layout::bda_cursor_shape) & cursor_hidden_bit) != 0;
    const bool shown = !hidden && on_screen(m, cursor) && is_text_mode(video_mode(m));
    if (out.empty() && shown == frame.cursor_shown &&
        (!shown || (cursor.row == frame.cursor.row && cursor.column == frame.cursor.column)))
        return;
    if (shown) move_cursor(out, cursor.row, cursor.column);
    out += shown ? "\x1b[?25h" : "\x1b[?25l";
    frame.cursor = cursor;
    frame.cursor_shown = shown;
}

}  // namespace

void show_full_screen(machine& m, bool on) {
    m.terminal.full_screen = full_screen_frame{};
    m.terminal.full_screen.on = on;
}

void terminal_frame(machine& m) {
    full_screen_frame& frame = m.terminal.full_screen;
    if (!frame.on) return;
    const unsigned columns = video_columns(m) <= 40 ? 40 : 80;
    std::vector<screen_cell> cells = shown_cells(m, columns);
    std::string out;
    if (!frame.drawn || frame.columns != columns) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        frame.cells.assign(cells.size(), screen_cell{' ', normal_attribute});
        frame.columns = columns;
        frame.drawn = true;
    }
    std::uint8_t attribute = normal_attribute;
    bool attribute_known = false;
    bool cursor_follows = false;  // the terminal's cursor stands on the cell to draw next
    for (unsigned at = 0; at < cells.size(); ++at) {
        if (same(cells[at], frame.cells[at])) {
            cursor_follows = false;
            continue;
        }
        const unsigned row = at / columns;
        const unsigned column = at % columns;
        if (!cursor_follows || column == 0) move_cursor(out, row, column);
        if (!attribute_known || cells[at].attribute != attribute) {
            attribute = cells[at].attribute;
            attribute_known = true;
            out += attribute_sgr(attribute);
        }
        out += cp437_glyph(cells[at].character);
        frame.cells[at] = cells[at];
        cursor_follows = true;
    }
    if (attribute_known) out += attribute_sgr(normal_attribute);
    draw_cursor(m, frame, out);
    if (!out.empty() && m.host.write_stdout) m.host.write_stdout(out);
}

std::string screen_picture(const machine& m, bool colours) {
    const unsigned columns = video_columns(m);
    const std::vector<screen_cell> cells = shown_cells(m, columns);
    std::string shown;
    std::uint8_t attribute = normal_attribute;
    for (unsigned at = 0; at < cells.size(); ++at) {
        if (colours && cells[at].attribute != attribute) {
            attribute = cells[at].attribute;
            shown += attribute_sgr(attribute);
        }
        shown += cp437_glyph(cells[at].character);
        if (at % columns == columns - 1) {
            if (colours && attribute != normal_attribute) shown += attribute_sgr(attribute = normal_attribute);
            shown += '\n';
        }
    }
    return shown;
}

}  // namespace t1400
