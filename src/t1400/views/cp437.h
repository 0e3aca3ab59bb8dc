// Code page 437, the laptop's character set, as the host shows it (UTF-8).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace t1400 {

// The glyph the display shows for `byte`: control bytes have their CP437 pictures, 00h is blank.
std::string_view cp437_glyph(std::uint8_t byte);

// The code page 437 byte (80h-FFh) of one UTF-8 character, if it has one.
std::optional<std::uint8_t> cp437_byte(std::string_view utf8);

// Host text in code page 437: ASCII as it is, each other UTF-8 character as its byte. None when
// a character has no code page 437 form (or the text is not UTF-8); `refused` then holds it.
std::optional<std::string> utf8_to_cp437(std::string_view utf8, std::string& refused);

}  // namespace t1400
