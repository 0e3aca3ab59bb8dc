// The words of t1400's command line that name places and bytes of the laptop's memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace app {

struct memory_address {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

// Hexadecimal, as DOS's DEBUG takes them: "B800:0000", "ff"; an "h" at the end is allowed.
std::optional<std::uint32_t> hex_number(std::string_view word, std::uint32_t largest);
std::optional<memory_address> address_from(std::string_view word);

}  // namespace app
