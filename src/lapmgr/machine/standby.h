// SHUTUP: puts the Tandy 1400LT into Standby Mode through its BIOS data area.
#pragma once

#include "lapmgr/run.h"

namespace lapmgr {

// Up to five tries, one blank printed for each; returns after a try that the clock shows slept.
// When none did, reports so and ends the process.
void enter_standby(run& r);

}  // namespace lapmgr
