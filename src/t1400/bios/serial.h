// The BIOS's serial services, INT 14h, for the laptop's one serial port, COM1 (DX = 0): what
// it sends is appended to the host file of T1400_AUX, as DOS's AUX output is. Without that
// file nothing is plugged in: no modem lines, and each byte sent times out. Nothing comes in.
#pragma once

#include "t1400/cpu_regs.h"

namespace t1400 {

struct machine;

// 00h sets the port up (AL's speed and framing: nothing to do for a file) and 03h reads its
// state, both giving the line status in AH and the modem status in AL; 01h sends AL, AH the line
// status with bit 7 set when it timed out; 02h receives, and always times out. Other ports and
// functions change nothing.
void bios_int14(machine& m, cpu_regs& regs);

}  // namespace t1400
