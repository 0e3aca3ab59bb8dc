// BIOS INT 10h: the text display of a CGA-class adapter (modes 0-3 and 7, 25 rows of 40 or
// 80 columns, 4 or 8 pages), its state kept in the BIOS data area like the real BIOS.
// In the graphics modes 4-6 the character services draw glyphs (graphics_text.h) and scroll
// pixels, 0Ch and 0Dh write and read single pixels (graphics_pixels.h), and 08h reads the
// character back from its glyph's pixels;
// 0Bh keeps the palette register's value in the BIOS data area in every mode. The host's views
// are told of the characters drawn and the scrolls there as in the text modes.
#pragma once

#include <cstdint>

#include "t1400/cpu_regs.h"

namespace t1400 {

struct machine;

// Function 0Eh is the teletype on the active page: BEL, BS, CR and LF act, other bytes are
// drawn; it wraps after the last column and scrolls after the last row, the new row taking the
// attribute of the cell the cursor stands on when the line ends (as the IBM BIOS does). DOS's
// console writes through it by way of INT 29h.
void bios_int10(machine& m, cpu_regs& regs);

// Mode 3, blank screen with attribute 07h, cursor at 0,0. Power-on draws nothing on the host
// terminal, which is not yet tied to the screen.
void video_power_on(machine& m);

}  // namespace t1400
