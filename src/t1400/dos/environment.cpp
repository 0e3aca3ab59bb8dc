#include "t1400/dos/environment.h"

namespace t1400 {

namespace {
constexpr std::uint32_t environment_limit = 0x7FFF;
}  // namespace

std::optional<std::uint16_t> environment_length(const memory& mem, segment_t environment) {
    for (std::uint32_t i = 0; i + 1 < environment_limit; ++i)
        if (mem.read8(environment, static_cast<offset_t>(i)) == 0 &&
            mem.read8(environment, static_cast<offset_t>(i + 1)) == 0)
            return static_cast<std::uint16_t>(i + 2);
    return std::nullopt;
}

std::string environment_program_path(const memory& mem, segment_t environment) {
    if (environment == 0) return {};
    const auto length = environment_length(mem, environment);
    if (!length || mem.read16(environment, *length) != 1) return {};
    return read_asciiz(mem, environment, static_cast<offset_t>(*length + 2), 0x10000);
}

}  // namespace t1400
