// Upper case as LAPMGR applies it to command words and command lines.
#pragma once

namespace lapmgr {

// In place, ASCII letters only: every byte outside a to z, code page 437's accented letters
// included, stays as it is.
void upper_case_ascii(char* text);

}  // namespace lapmgr
