#include "lapmgr/loader/environment_block.h"

#include <cstdint>

#include "lapmgr/dos/psp.h"

namespace lapmgr {

std::string own_environment_strings(platform& p) {
    std::string strings;
    const std::uint16_t segment = peek_word(p, own_psp(p), psp_environment);
    if (segment == 0) return strings;
    for (std::uint16_t offset = 0; strings.size() < environment_block_limit; ++offset) {
        const std::uint8_t c = peek_byte(p, segment, offset);
        if (c == 0 && (strings.empty() || strings.back() == '\0')) break;  // the empty string
        strings.push_back(static_cast<char>(c));
    }
    return strings;
}

std::string_view environment_value(std::string_view strings, std::string_view name) {
    while (!strings.empty()) {
        const std::size_t end = strings.find('\0');
        const std::string_view entry = strings.substr(0, end);
        if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=') {
            return entry.substr(name.size() + 1);
        }
        if (end == std::string_view::npos) break;
        strings.remove_prefix(end + 1);
    }
    return {};
}

std::optional<std::string> environment_block(std::string_view strings, std::string_view full_path) {
    std::string block{strings};
    block += '\0';
    block += std::string_view{"\x01\x00", 2};
    block += full_path;
    block += '\0';
    if (block.size() >= environment_block_limit) return std::nullopt;
    return block;
}

}  // namespace lapmgr
