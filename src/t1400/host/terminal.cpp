#include "t1400/host/terminal.h"

#include <algorithm>

#include "t1400/bios/display.h"
#include "t1400/host/cp437.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

bool mirroring(const machine& m) { return m.host.stdout_is_terminal && !m.terminal.full_screen.on; }

void append_csi(std::string& out, unsigned count, char command) {
    out += "\x1b[";
    out += std::to_string(count);
    out += command;
}

void return_carriage(terminal_view& v) {
    if (!v.column_known || v.column != 0) v.pending += '\r';
    v.column = 0;
    v.column_known = true;
}

// Downward moves are line feeds, which scroll the terminal where a cursor move would stop at
// its last row; a carriage return first makes the column certain whether or not the terminal
// turns a line feed into CR LF.
void move_to(terminal_view& v, cursor_position to) {
    if (!v.anchored) {
        v.anchored = true;
        v.row = to.row;
        v.column_known = false;
    }
    if (to.row < v.row) append_csi(v.pending, v.row - to.row, 'A');
    if (to.row > v.row) {
        return_carriage(v);
        v.pending.append(to.row - v.row, '\n');
    }
    v.row = to.row;
    v.lowest_row = std::max(v.lowest_row, v.row);
    if (!v.column_known || (to.column == 0 && v.column != 0)) return_carriage(v);
    if (to.column > v.column) append_csi(v.pending, to.column - v.column, 'C');
    if (to.column < v.column) append_csi(v.pending, v.column - to.column, 'D');
    v.column = to.column;
}

}  // namespace

void terminal_draw(machine& m, unsigned row, unsigned column, std::uint8_t character) {
    if (!mirroring(m)) return;
    terminal_view& v = m.terminal;
    move_to(v, {row, column});
    const std::uint8_t attribute = read_cell(m, active_page(m), {row, column}).attribute;
    if (attribute != v.attribute) {
        v.pending += attribute_sgr(attribute);
        v.attribute = attribute;
    }
    v.pending += cp437_glyph(character);
    v.drawn_on_page = true;
    // After the last column a terminal of that width waits to wrap, a wider one does not.
    if (++v.column >= video_columns(m)) v.column_known = false;
}

void terminal_scroll_at_bottom(machine& m) {
    if (!mirroring(m)) return;
    terminal_view& v = m.terminal;
    const unsigned last_row = screen_rows - 1;
    if (!v.anchored || v.row != last_row) move_to(v, {last_row, 0});
    return_carriage(v);
    v.pending += '\n';
}

// What the terminal shows stays: the cleared screen's row 0 is the line below the lowest one
// drawn on since the last clear.
void terminal_clear(machine& m) {
    if (!mirroring(m)) return;
    terminal_view& v = m.terminal;
    if (v.drawn_on_page) {
        move_to(v, {v.lowest_row, 0});
        v.pending += '\n';
    }
    v.anchored = true;  // the terminal's cursor stays in its column
    v.row = 0;
    v.lowest_row = 0;
    v.drawn_on_page = false;
}

void terminal_repaint(machine& m, const screen_window& window) {
    if (!mirroring(m)) return;
    const std::uint8_t page = active_page(m);
    for (unsigned row = window.top; row <= window.bottom; ++row)
        for (unsigned column = window.left; column <= window.right; ++column)
            terminal_draw(m, row, column, read_cell(m, page, {row, column}).character);
}

void terminal_redraw(machine& m) {
    terminal_clear(m);
    terminal_repaint(m, whole_screen(m));
}

void terminal_bell(machine& m) {
    if (mirroring(m)) m.terminal.pending += '\a';
}

void terminal_settle(machine& m) {
    if (!mirroring(m)) return;
    terminal_view& v = m.terminal;
    const cursor_position cursor = cursor_of(m, active_page(m));
    if (v.anchored && on_screen(m, cursor)) move_to(v, cursor);
    if (v.attribute != normal_attribute) {
        v.pending += attribute_sgr(normal_attribute);  // the host's own output goes on in its colours
        v.attribute = normal_attribute;
    }
    if (v.pending.empty()) return;
    if (m.host.write_stdout) m.host.write_stdout(v.pending);
    v.pending.clear();
}

}  // namespace t1400
