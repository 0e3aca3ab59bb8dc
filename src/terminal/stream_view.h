// The stream view of the laptop's screen, for a program run from the host's command line on a
// terminal: glyphs where the BIOS draws them, in their colours, a line feed where the screen
// scrolls, and cursor moves relative to where the terminal's cursor stands, so the text stays
// in the terminal's scrollback and the mirror holds on a terminal taller than 25 rows. The
// laptop's screen clears start a new page below what the terminal shows instead of wiping it.
#pragma once

#include <cstdint>
#include <string>

#include "t1400/screen_event.h"
#include "terminal/attributes.h"

namespace t1400 {

struct machine;

struct stream_view {
    bool anchored = false;  // the screen row under the terminal's cursor is known
    unsigned row = 0;       // that row
    unsigned column = 0;
    bool column_known = false;                  // unknown before the first move and after a draw in the last column
    bool drawn_on_page = false;                 // something drawn since the last clear
    unsigned lowest_row = 0;                    // the lowest row the terminal's cursor reached since then
    std::uint8_t attribute = normal_attribute;  // the colours the terminal writes in
    std::string pending;                        // bytes for the host, written once the service settles
};

// The view's bytes for what the screen did; once a video service settles (the terminal's cursor
// moved to the laptop's), they go to the host's standard output.
void follow_in_stream(stream_view& view, const machine& m, const screen_event& event);

// `view` follows the screen of `m` from now on; it must outlive the machine's runs.
void attach_stream_view(machine& m, stream_view& view);

}  // namespace t1400
