// Code page 437, the laptop's character set, as the host shows it (UTF-8).
#pragma once

#include <cstdint>
#include <string_view>

namespace t1400 {

// The glyph the display shows for `byte`: control bytes have their CP437 pictures, 00h is blank.
std::string_view cp437_glyph(std::uint8_t byte);

}  // namespace t1400
