// The full-screen view (the prompt): the laptop's screen in the terminal's alternate screen,
// drawn from video memory frame by frame, whatever wrote the cells, the BIOS or a program.
#pragma once

#include <string>
#include <vector>

#include "t1400/bios/display.h"

namespace t1400 {

struct machine;

struct full_screen_view {
    bool drawn = false;              // the terminal shows `cells`; false: the next frame draws every cell
    unsigned columns = 0;            // of the cells shown
    std::vector<screen_cell> cells;  // row by row
    cursor_position cursor;
    bool cursor_shown = false;
};

// The cells that changed since the last frame, and the cursor: the bytes that draw them.
std::string next_frame(full_screen_view& view, const machine& m);

}  // namespace t1400
