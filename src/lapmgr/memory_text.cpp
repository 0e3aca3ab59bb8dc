#include "lapmgr/memory_text.h"

namespace lapmgr {

void write_text(platform& p, std::uint16_t segment, std::uint16_t offset, std::string_view text) {
    for (const char c : text) {
        poke_byte(p, segment, offset++, static_cast<std::uint8_t>(c));
    }
}

std::string read_asciiz(platform& p, std::uint16_t segment, std::uint16_t offset, std::uint16_t limit) {
    std::string text;
    while (text.size() < limit) {
        const std::uint8_t c = peek_byte(p, segment, offset++);
        if (c == 0) break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

}  // namespace lapmgr
