// CGA text attributes as a terminal shows them: the colour adapter's 16 foreground and 8
// background colours, intensity as the bright colours, blink as bold.
#pragma once

#include <cstdint>
#include <string>

namespace t1400 {

constexpr std::uint8_t normal_attribute = 0x07;  // light grey on black: the terminal's own colours

// The SGR sequence that sets the terminal to `attribute`, from any state.
std::string attribute_sgr(std::uint8_t attribute);

}  // namespace t1400
