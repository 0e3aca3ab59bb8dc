// INT 10h calls and teletype output for the video and terminal tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "t1400/bios/video.h"
#include "t1400/machine.h"
#include "terminal/screen_text.h"

namespace video_test_support {

inline t1400::cpu_regs int10(t1400::machine& m, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                             std::uint16_t dx = 0) {
    t1400::cpu_regs regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    t1400::bios_int10(m, regs);
    return regs;
}

inline void set_cursor(t1400::machine& m, unsigned row, unsigned column, std::uint8_t page = 0) {
    int10(m, 0x0200, static_cast<std::uint16_t>(page << 8), 0, static_cast<std::uint16_t>((row << 8) | column));
}

inline void type(t1400::machine& m, std::string_view bytes) {
    for (char c : bytes) int10(m, static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c)));
}

// Row `row` of the shown screen, as screen_text gives it (UTF-8, no "\n").
inline std::string screen_row(const t1400::machine& m, unsigned row) {
    const std::string text = t1400::screen_text(m, false);
    std::size_t start = 0;
    for (unsigned r = 0; r < row; ++r) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

}  // namespace video_test_support
