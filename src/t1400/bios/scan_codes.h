// The keyboard's scan codes (the PC/XT set the BIOS reads from port 60h) and the US layout that
// turns them into the key words INT 16h gives, scan code << 8 | character.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace t1400 {

// Shift states at 0040:0017.
namespace shift_flag {
constexpr std::uint8_t right_shift = 0x01;
constexpr std::uint8_t left_shift = 0x02;
constexpr std::uint8_t ctrl = 0x04;
constexpr std::uint8_t alt = 0x08;
constexpr std::uint8_t scroll_lock = 0x10;
constexpr std::uint8_t num_lock = 0x20;
constexpr std::uint8_t caps_lock = 0x40;
constexpr std::uint8_t insert = 0x80;
constexpr std::uint8_t shifts = right_shift | left_shift;
}  // namespace shift_flag

namespace scan_code {
constexpr std::uint8_t released = 0x80;  // a break code is its make code with this bit
constexpr std::uint8_t escape = 0x01;
constexpr std::uint8_t backspace = 0x0E;
constexpr std::uint8_t tab = 0x0F;
constexpr std::uint8_t enter = 0x1C;
constexpr std::uint8_t space = 0x39;
constexpr std::uint8_t f1 = 0x3B;  // F1-F10: 3Bh-44h
constexpr std::uint8_t home = 0x47;
constexpr std::uint8_t up = 0x48;
constexpr std::uint8_t page_up = 0x49;
constexpr std::uint8_t left = 0x4B;
constexpr std::uint8_t keypad_5 = 0x4C;
constexpr std::uint8_t right = 0x4D;
constexpr std::uint8_t end = 0x4F;
constexpr std::uint8_t down = 0x50;
constexpr std::uint8_t page_down = 0x51;
constexpr std::uint8_t del = 0x53;
constexpr std::uint8_t sys_req = 0x54;
constexpr std::uint8_t ctrl = 0x1D;
constexpr std::uint8_t left_shift = 0x2A;
constexpr std::uint8_t right_shift = 0x36;
constexpr std::uint8_t alt = 0x38;
constexpr std::uint8_t caps_lock = 0x3A;
constexpr std::uint8_t num_lock = 0x45;
constexpr std::uint8_t print_screen = 0x37;  // the keypad's *; with Shift: PrtSc
constexpr std::uint8_t scroll_lock = 0x46;   // with Ctrl: Break
constexpr std::uint8_t insert = 0x52;
}  // namespace scan_code

// The key word a make code gives under these shift states; none for a key that gives none
// (a shift key, or a combination the BIOS ignores).
std::optional<std::uint16_t> key_for_scan_code(std::uint8_t make, std::uint8_t shifts);

// The digit a make code of the numeric keypad stands for, for Alt and the digits.
std::optional<std::uint8_t> keypad_digit(std::uint8_t make);

// The codes a keyboard sends for the key word under these lock states: the shift keys it
// needs pressed around the key, or, for a character no key gives, Alt and its decimal code on
// the keypad.
std::vector<std::uint8_t> scan_codes_for_key(std::uint16_t key, std::uint8_t locks);

// The key of make code `make` pressed and released while the shift keys `held` (shift_flag
// bits: a shift, Ctrl, Alt) are down: their makes first, their breaks after the key's.
std::vector<std::uint8_t> scan_codes_for_press(std::uint8_t make, std::uint8_t held);

// Ctrl-Break pressed and released.
std::vector<std::uint8_t> ctrl_break_scan_codes();

// Shift-PrtSc pressed and released.
std::vector<std::uint8_t> print_screen_scan_codes();

}  // namespace t1400
