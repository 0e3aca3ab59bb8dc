// What the laptop's screen tells a view of it on the host, beyond what video memory and the
// BIOS data area hold: what the BIOS's video services did, in their order, and when a frame of
// the screen is due. A view reads the cells and the cursor from the machine itself.
#pragma once

#include "t1400/bios/display.h"

namespace t1400 {

struct machine;

struct screen_event {
    enum class kind {
        glyph_drawn,         // by the BIOS at `at` on the active page
        scrolled_at_bottom,  // a line feed on the last row moved the whole screen up one line
        cleared,             // a mode set, or the whole screen scrolled blank
        repainted,           // the cells of `window` on the active page changed
        page_shown,          // another page is the active one
        bell,
        settled,    // a video service ended: the cursor stands where it stays
        frame_due,  // a timer tick, or the machine waits: what it did should show now
    };
    kind what = kind::settled;
    cursor_position at{};
    screen_window window{};
};

// To the host's view of the screen, when one watches it.
void tell_screen(machine& m, const screen_event& event);

}  // namespace t1400
