// Runs one program with DOS's load-and-execute and waits until it ends or stays resident.
#pragma once

#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

// DOS error codes for the failures the launcher finds itself, before DOS is asked to load.
constexpr std::uint16_t launch_not_found = 0x02;
constexpr std::uint16_t launch_no_memory = 0x08;
constexpr std::uint16_t launch_bad_environment = 0x0A;

// `program`: the name as typed, null when absent. `args`: null-terminated, starting with the
// program word. Returns the return code word of DOS function 4Dh, or -1 when the program is
// absent or not found, its tail or environment cannot be built, or DOS refuses the load; then
// `launch_error` holds the DOS error code of the failure (0 for an absent name). Prints
// nothing, and allocates no DOS memory: every buffer comes from LAPMGR's near heap.
std::int16_t run_program(run& r, const char* program, char** args, std::uint16_t& launch_error);

}  // namespace lapmgr
