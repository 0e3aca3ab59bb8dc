// BLON and BLOFF: the Tandy 1400LT's LCD backlight, switched through port FAh.
#pragma once

#include "lapmgr/run.h"

namespace lapmgr {

void backlight_on(run& r);
void backlight_off(run& r);

}  // namespace lapmgr
