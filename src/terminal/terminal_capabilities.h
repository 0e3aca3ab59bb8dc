// What the host terminal's terminfo entry says: the sequences its keys send and the strings
// that switch its modes. Read once, when a view starts on a terminal.
#pragma once

#include <string>
#include <vector>

#include "terminal/key_decoder.h"

namespace t1400 {

struct terminal_capabilities {
    std::vector<key_sequence> keys;
    std::string keypad_on, keypad_off;       // keys send the sequences above only in keypad mode
    std::string enter_screen, leave_screen;  // the alternate screen
    std::string hide_cursor, show_cursor;
};

// The entry of the terminal type `name` (TERM); empty capabilities when there is none.
terminal_capabilities read_terminal_capabilities(const std::string& name);

}  // namespace t1400
