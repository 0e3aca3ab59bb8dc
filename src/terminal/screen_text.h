// The laptop's screen as text, for the host's commands and scripts.
#pragma once

#include <string>

namespace t1400 {

struct machine;

// What the display shows, each of its 25 rows followed by a line end, the glyphs in UTF-8; with
// `colours`, each run of an attribute starts with its SGR sequence and the text ends in the
// normal attribute. In a graphics mode, the cells screen_cells reads from the pixels.
std::string screen_text(const machine& m, bool colours);

}  // namespace t1400
