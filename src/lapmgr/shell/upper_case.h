// Upper case as LAPMGR applies it to command words and command lines.
#pragma once

namespace lapmgr {

// ASCII letters only: every byte outside a to z, code page 437's accented letters included,
// stays as it is.
constexpr char upper_case_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The same in place, up to the terminating zero.
void upper_case_ascii(char* text);

}  // namespace lapmgr
