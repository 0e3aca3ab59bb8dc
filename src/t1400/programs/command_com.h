// COMMAND.COM: the laptop's shell, native. It reads command lines from standard input (a
// terminal or a pipe), runs its internal commands and starts programs through 4B00h.
#pragma once

#include "t1400/programs/native.h"

namespace t1400 {

struct machine;

// The shell as a program on drive A: (a child shell: EXIT ends it).
const native_program& command_com_program();

// The primary shell at its prompt, until its input ends or EXIT.
void run_primary_shell(machine& m);

}  // namespace t1400
