// The full-screen view (the prompt): the laptop's screen in the terminal's alternate screen,
// drawn from video memory frame by frame, whatever wrote the cells, the BIOS or a program.
#pragma once

#include <string>
#include <vector>

#include "t1400/bios/display.h"

namespace t1400 {

struct machine;

// The terminal's window, in its character cells; 0 when not known.
struct window_size {
    unsigned columns = 0, rows = 0;
};

// The window the laptop's screen needs, whatever the mode: a 40-column mode's cells are two
// terminal columns wide.
constexpr window_size screen_window_size = {80, screen_rows};

struct full_screen_view {
    bool drawn = false;              // the terminal shows `cells`; false: the next frame draws every cell
    unsigned columns = 0;            // of the cells shown
    std::vector<screen_cell> cells;  // row by row
    cursor_position cursor;
    bool cursor_shown = false;
    window_size window;           // as last told; unknown, it is taken to be large enough
    bool told_too_small = false;  // the window shows that it is too small, not the screen
};

// The window took `size`: whatever it shows now, the next frame draws the whole screen again,
// or says the window is too small while it is.
void resize_full_screen(full_screen_view& view, window_size size);

// The cells that changed since the last frame, and the cursor: the bytes that draw them.
std::string next_frame(full_screen_view& view, const machine& m);

}  // namespace t1400
