// INT_TABLE: vectors 0 to 254, number, segment and offset, on a cleared screen.
#pragma once

#include "lapmgr/run.h"

namespace lapmgr {

void list_vectors(run& r);

}  // namespace lapmgr
