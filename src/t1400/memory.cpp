#include "t1400/memory.h"

#include <algorithm>

namespace t1400 {

namespace {
constexpr linear_t standby_request_first = 0x4C4;
constexpr linear_t standby_request_last = 0x4C6;
}  // namespace

memory::memory() : bytes_(memory_size, 0xFF) {}

void memory::power_on() {
    std::fill(bytes_.begin(), bytes_.end(), 0xFF);
    standby_request_written = false;
}

std::uint8_t memory::read8(linear_t address) const {
    address &= memory_size - 1;
    return bytes_[address];
}

std::uint16_t memory::read16(linear_t address) const {
    return static_cast<std::uint16_t>(read8(address) | (read8(address + 1) << 8));
}

void memory::write8(linear_t address, std::uint8_t value) {
    address &= memory_size - 1;
    switch (region_of(address)) {
    case region::rom:
    case region::none:
        return;
    default:
        break;
    }
    if (address >= standby_request_first && address <= standby_request_last) standby_request_written = true;
    bytes_[address] = value;
}

void memory::write16(linear_t address, std::uint16_t value) {
    write8(address, static_cast<std::uint8_t>(value));
    write8(address + 1, static_cast<std::uint8_t>(value >> 8));
}

void memory::load_rom(linear_t address, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes_[(address + i) & (memory_size - 1)] = bytes[i];
}

}  // namespace t1400
