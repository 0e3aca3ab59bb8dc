// The host terminal that mirrors the laptop's screen while the host's standard output is a
// terminal. It is fed as a stream: glyphs where the BIOS draws them, a line feed where the
// screen scrolls, and cursor moves relative to where the terminal's cursor stands, so the
// mirror holds on a terminal taller than 25 rows after the screen has scrolled.
#pragma once

#include <cstdint>
#include <string>

namespace t1400 {

struct machine;
struct screen_window;

struct terminal_view {
    bool anchored = false;  // the screen row under the terminal's cursor is known
    unsigned row = 0;       // that row
    unsigned column = 0;
    bool column_known = false;  // unknown before the first move and after a draw in the last column
    std::string pending;        // bytes for the host, written at the end of each service
};

// What the BIOS video services tell the view; each does nothing unless stdout is a terminal.
void terminal_draw(machine& m, unsigned row, unsigned column, std::uint8_t character);
void terminal_scroll_at_bottom(machine& m);  // the whole screen moved up one line
void terminal_clear(machine& m);
void terminal_repaint(machine& m, const screen_window& window);  // cells of the active page changed
void terminal_redraw(machine& m);                                // another page is shown
void terminal_bell(machine& m);

// The terminal's cursor to the active page's cursor, then the pending bytes to the host.
void terminal_settle(machine& m);

}  // namespace t1400
