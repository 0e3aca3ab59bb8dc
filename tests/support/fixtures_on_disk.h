// The test fixtures (tests/samples/fixtures) as files of the system disk, in A:\FIXTURES.
#pragma once

#include "t1400/machine.h"

namespace test_support {

// Each fixture program as A:\FIXTURES\NAME, read-only as the rest of drive A:.
void add_fixture_programs(t1400::machine& m);

}  // namespace test_support
