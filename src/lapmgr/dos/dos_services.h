// The one register block through which LAPMGR calls DOS.
#pragma once

#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

// INT 21h with AX..DI from dos_regs; results stored back into dos_regs. Returns AX.
std::uint16_t dos_call(run& r);
// The same with ES and DS loaded from dos_sregs and stored back.
std::uint16_t dos_call_seg(run& r);

// DOS function 62h: the PSP segment of the running process (LAPMGR's own).
std::uint16_t current_psp(run& r);

}  // namespace lapmgr
