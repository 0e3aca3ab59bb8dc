// LAPMGR.EXE's C runtime: the platform it was written against, served by this machine.
#pragma once

#include "lapmgr/platform.h"
#include "t1400/programs/native_process.h"

namespace t1400 {

void run_with_platform(native_process& process, void (*main)(lapmgr::platform&));

}  // namespace t1400
