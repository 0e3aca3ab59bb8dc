// The laptop's screen as character cells for the host's text views: the active page in a text
// mode; in a graphics mode the pixels read back as characters where a cell holds a glyph the
// BIOS draws (or its inverse, shown in reverse), and as a block or shade where it holds other
// pixels, so that text a program writes there reads as text and its drawings show their shape.
#pragma once

#include <vector>

#include "t1400/bios/display.h"

namespace t1400 {

struct machine;

// Row by row, `columns` cells to a row.
std::vector<screen_cell> screen_cells(const machine& m, unsigned columns);

// The one cell at `at`, as screen_cells gives it.
screen_cell screen_cell_at(const machine& m, cursor_position at);

}  // namespace t1400
