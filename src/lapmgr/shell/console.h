// The display as LAPMGR uses it besides plain output: fixed once at start-up, then blanked.
#pragma once

#include "lapmgr/run.h"

namespace lapmgr {

// Text mode (a graphics mode is switched to 80 x 25 colour), the BIOS's column count and the
// attribute under the cursor, kept in the run's console window.
void prepare_console(run& r);

// Blanks the whole window with the start-up attribute and homes the cursor, on the display
// itself, whatever standard output is.
void clear_screen(run& r);

}  // namespace lapmgr
