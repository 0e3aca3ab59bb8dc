#include "support/arena_text.h"

#include <cstdio>

namespace test_support {

std::string mcb_line(const t1400::memory& mem, t1400::segment_t at) {
    const std::uint8_t type = mem.read8(at, 0);
    char line[48];
    if (type == 'M' || type == 'Z') {
        std::snprintf(line, sizeof line, "  %04X %c owner %04X size %04X\n", at, type, mem.read16(at, 1),
                      mem.read16(at, 3));
    } else {
        std::snprintf(line, sizeof line, "  %04X type %02X\n", at, type);
    }
    return line;
}

}  // namespace test_support
