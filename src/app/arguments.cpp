#include "app/arguments.h"

#include <charconv>

namespace app {

std::optional<std::uint32_t> hex_number(std::string_view word, std::uint32_t largest) {
    if (word.ends_with('h') || word.ends_with('H')) word.remove_suffix(1);
    if (word.empty() || word.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (error != std::errc() || end != word.data() + word.size() || value > largest) return std::nullopt;
    return value;
}

std::optional<memory_address> address_from(std::string_view word) {
    const auto colon = word.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto segment = hex_number(word.substr(0, colon), 0xFFFF);
    const auto offset = hex_number(word.substr(colon + 1), 0xFFFF);
    if (!segment || !offset) return std::nullopt;
    return memory_address{static_cast<std::uint16_t>(*segment), static_cast<std::uint16_t>(*offset)};
}

}  // namespace app
