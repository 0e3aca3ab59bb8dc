#include "support/fixtures_on_disk.h"

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/fixture_programs.h"
#include "t1400/drives/drive.h"

namespace test_support {

void add_fixture_programs(t1400::machine& m) {
    for (const fixtures::fixture_program& fixture : fixtures::fixture_programs())
        t1400::add_system_file(m, std::string("\\FIXTURES\\") + fixture.dos_name,
                               std::vector<std::uint8_t>(fixture.bytes, fixture.bytes + fixture.size), 0x01);
}

}  // namespace test_support
