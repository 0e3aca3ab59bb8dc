// Runs one program with DOS's load-and-execute and waits until it ends or stays resident.
#pragma once

#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

// `program`: the name as typed, null when absent. `args`: null-terminated, starting with the
// program word. Returns the return code word of DOS function 4Dh, or -1 when the program is
// not found, its tail or environment cannot be built, or DOS refuses the load. Prints nothing,
// and allocates no DOS memory: every buffer comes from LAPMGR's near heap.
std::int16_t run_program(run& r, const char* program, char** args);

}  // namespace lapmgr
