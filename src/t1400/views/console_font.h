// A bitmap font for the LCD's picture, read at run time from a console font of the host (PSF
// version 1, gzip-compressed as Debian ships them), its glyphs found through the font's
// Unicode table for each code page 437 character.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace t1400 {

constexpr unsigned glyph_rows = 8;  // the character cells of the colour adapter's text modes

struct console_font {
    std::array<std::array<std::uint8_t, glyph_rows>, 256> glyphs{};  // by CP437 byte; bit 7 leftmost
};

// Debian's console-data package: the PC's code page 437 in 8x9 cells, whose ninth row is the
// gap between lines; its first eight rows are the adapter's 8x8 cell.
constexpr const char* default_console_font = "/usr/share/consolefonts/default8x9.psf.gz";

// Throws std::runtime_error with a message that says what to install when the file is missing
// or is not such a font.
console_font read_console_font(const std::string& path);

// A font whose 256 glyphs stand in the order of its own code page (Debian's cp865-8x8, which has
// no Unicode table): glyph n for byte n. Throws as read_console_font does.
console_font read_code_page_font(const std::string& path);

}  // namespace t1400
