// Memory control blocks as the golden files of the load and program-run tests show them.
#pragma once

#include <string>

#include "t1400/memory.h"

namespace test_support {

// "  1234 M owner 0008 size 0010" and a line end; for a type byte that is neither 'M' nor 'Z',
// "  1234 type 6D" instead.
std::string mcb_line(const t1400::memory& mem, t1400::segment_t at);

}  // namespace test_support
