// The fields of a program segment prefix that LAPMGR reads: its own, and those of the
// processes that own arena blocks.
#pragma once

#include <cstdint>

namespace lapmgr {

constexpr std::uint16_t psp_environment = 0x2C;  // word: segment of the environment block
constexpr std::uint16_t psp_tail_length = 0x80;  // byte: length of the command tail, CR not counted
constexpr std::uint16_t psp_tail = 0x81;         // the tail's text, then a carriage return

// Ends a well-formed command tail, in a PSP as in the tail handed to load-and-execute.
constexpr std::uint8_t carriage_return = 0x0D;

}  // namespace lapmgr
