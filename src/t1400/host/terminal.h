// The host terminal showing the laptop's screen, in one of two views.
//
// The stream view (a program run from the host's command line) is fed as a stream: glyphs
// where the BIOS draws them, in their colours, a line feed where the screen scrolls, and cursor
// moves relative to where the terminal's cursor stands, so the text stays in the terminal's
// scrollback and the mirror holds on a terminal taller than 25 rows. The laptop's screen clears
// start a new page below what the terminal shows instead of wiping it.
//
// The full-screen view (the prompt) is the laptop's screen in the terminal's alternate screen,
// drawn from video memory frame by frame: whatever wrote the cells, the BIOS or a program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "t1400/bios/display.h"
#include "t1400/host/attributes.h"

namespace t1400 {

struct machine;

struct full_screen_frame {
    bool on = false;
    bool drawn = false;              // the terminal shows `cells`; false: the next frame draws every cell
    unsigned columns = 0;            // of the cells shown
    std::vector<screen_cell> cells;  // row by row
    cursor_position cursor;
    bool cursor_shown = false;
};

struct terminal_view {
    bool anchored = false;  // the screen row under the terminal's cursor is known
    unsigned row = 0;       // that row
    unsigned column = 0;
    bool column_known = false;                  // unknown before the first move and after a draw in the last column
    bool drawn_on_page = false;                 // something drawn since the last clear
    unsigned lowest_row = 0;                    // the lowest row the terminal's cursor reached since then
    std::uint8_t attribute = normal_attribute;  // the colours the terminal writes in
    std::string pending;                        // bytes for the host, written at the end of each service
    full_screen_frame full_screen;
};

// What the BIOS video services tell the stream view; each does nothing unless stdout is a
// terminal in the stream view.
void terminal_draw(machine& m, unsigned row, unsigned column, std::uint8_t character);
void terminal_scroll_at_bottom(machine& m);  // the whole screen moved up one line
void terminal_clear(machine& m);
void terminal_repaint(machine& m, const screen_window& window);  // cells of the active page changed
void terminal_redraw(machine& m);                                // another page is shown
void terminal_bell(machine& m);

// The terminal's cursor to the active page's cursor, then the pending bytes to the host.
void terminal_settle(machine& m);

// The full-screen view from now on (true) or the stream view again (false). The caller has
// put the terminal into its alternate screen.
void show_full_screen(machine& m, bool on);

// In the full-screen view: the cells that changed since the last frame, and the cursor, to the
// host. The machine draws a frame when it waits and at each timer tick.
void terminal_frame(machine& m);

// The whole screen as text, each row followed by a line end; with `colours`, each run of an
// attribute starts with its SGR sequence and the text ends in the normal attribute.
std::string screen_picture(const machine& m, bool colours);

}  // namespace t1400
