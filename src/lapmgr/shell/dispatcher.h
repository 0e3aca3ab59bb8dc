// The one entry into LAPMGR's commands: one command word, one command, exit code 0.
#pragma once

#include <array>
#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

// Matched in this order, whole word against whole word; the index selects the command.
constexpr std::array<const char*, 8> command_table = {
    "MAP", "INT_TABLE", "SHUTUP", "BLON", "BLOFF", "LOAD", "LOAD_AND_INIT", "ERRMSG",
};

// `argv` holds LAPMGR's own path first and ends with a null entry; its first word is
// upper-cased in place. Never returns: every path ends the process with exit code 0.
[[noreturn]] void dispatch(run& r, std::int16_t argc, char** argv);

}  // namespace lapmgr
