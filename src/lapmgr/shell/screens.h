// The banner before every command and the usage screen.
#pragma once

#include "lapmgr/run.h"

namespace lapmgr {

// Clears the screen and prints the three banner rows; the command's output starts on row 4.
void show_banner(run& r);

// Clears the screen, prints the 22 rows of the usage screen and ends the process (exit code 0).
[[noreturn]] void show_usage(run& r);

}  // namespace lapmgr
