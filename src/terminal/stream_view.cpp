#include "terminal/stream_view.h"

#include <algorithm>

#include "t1400/bios/display.h"
#include "t1400/machine.h"
#include "t1400/views/cp437.h"
#include "terminal/screen_cells.h"

namespace t1400 {

namespace {

void append_csi(std::string& out, unsigned count, char command) {
    out += "\x1b[";
    out += std::to_string(count);
    out += command;
}

void return_carriage(stream_view& v) {
    if (!v.column_known || v.column != 0) v.pending += '\r';
    v.column = 0;
    v.column_known = true;
}

// Downward moves are line feeds, which scroll the terminal where a cursor move would stop at
// its last row; a carriage return first makes the column certain whether or not the terminal
// turns a line feed into CR LF.
void move_to(stream_view& v, cursor_position to) {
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

void draw(stream_view& v, const machine& m, cursor_position at) {
    move_to(v, at);
    const screen_cell cell = screen_cell_at(m, at);
    if (cell.attribute != v.attribute) {
        v.pending += attribute_sgr(cell.attribute);
        v.attribute = cell.attribute;
    }
    v.pending += cp437_glyph(cell.character);
    v.drawn_on_page = true;
    // After the last column a terminal of that width waits to wrap, a wider one does not.
    if (++v.column >= video_columns(m)) v.column_known = false;
}

void scroll_at_bottom(stream_view& v) {
    const unsigned last_row = screen_rows - 1;
    if (!v.anchored || v.row != last_row) move_to(v, {last_row, 0});
    return_carriage(v);
    v.pending += '\n';
}

// What the terminal shows stays: the cleared screen's row 0 is the line below the lowest one
// drawn on since the last clear.
void clear(stream_view& v) {
    if (v.drawn_on_page) {
        move_to(v, {v.lowest_row, 0});
        v.pending += '\n';
    }
    v.anchored = true;  // the terminal's cursor stays in its column
    v.row = 0;
    v.lowest_row = 0;
    v.drawn_on_page = false;
}

void repaint(stream_view& v, const machine& m, const screen_window& window) {
    for (unsigned row = window.top; row <= window.bottom; ++row)
        for (unsigned column = window.left; column <= window.right; ++column) draw(v, m, {row, column});
}

// The terminal's cursor to the active page's cursor, then the pending bytes to the host.
void settle(stream_view& v, const machine& m) {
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

}  // namespace

void follow_in_stream(stream_view& view, const machine& m, const screen_event& event) {
    switch (event.what) {
        case screen_event::kind::glyph_drawn:
            return draw(view, m, event.at);
        case screen_event::kind::scrolled_at_bottom:
            return scroll_at_bottom(view);
        case screen_event::kind::cleared:
            return clear(view);
        case screen_event::kind::repainted:
            return repaint(view, m, event.window);
        case screen_event::kind::page_shown:
            clear(view);
            return repaint(view, m, whole_screen(m));
        case screen_event::kind::bell:
            view.pending += '\a';
            return;
        case screen_event::kind::settled:
            return settle(view, m);
        case screen_event::kind::frame_due:
            return;  // the stream is written as the BIOS draws
    }
}

void attach_stream_view(machine& m, stream_view& view) {
    m.host.show_screen = [&m, &view](const screen_event& event) { follow_in_stream(view, m, event); };
}

}  // namespace t1400
