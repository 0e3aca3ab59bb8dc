// The one entry into LAPMGR's commands: one command word, one command, exit code 0.
#pragma once

#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

// `argv` holds LAPMGR's own path first and ends with a null entry; its first word is
// upper-cased in place. Never returns: every path ends the process with exit code 0.
[[noreturn]] void dispatch(run& r, std::int16_t argc, char** argv);

}  // namespace lapmgr
