// LAPMGR.EXE's entry from the C runtime: start-up (argument vector, console) and dispatch.
#pragma once

#include "lapmgr/platform.h"

namespace lapmgr {

[[noreturn]] void lapmgr_main(platform& p);

}  // namespace lapmgr
