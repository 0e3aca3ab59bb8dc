#include "t1400/memory.h"

#include <algorithm>

namespace t1400 {

namespace {
constexpr linear_t standby_request_first = 0x4C4;
constexpr linear_t standby_request_last = 0x4C6;
}  // namespace

memory::memory() : bytes_(memory_size, 0xFF) {}

void memory::power_on(segment_t ram_end) {
    conventional_end_ = ram_end;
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
    switch (region_at(address)) {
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

std::string read_asciiz(const memory& mem, segment_t segment, offset_t offset, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < limit; ++i) {
        const std::uint8_t ch = mem.read8(segment, static_cast<offset_t>(offset + i));
        if (ch == 0) break;
        text.push_back(static_cast<char>(ch));
    }
    return text;
}

void write_text(memory& mem, segment_t segment, offset_t offset, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        mem.write8(segment, static_cast<offset_t>(offset + i), static_cast<std::uint8_t>(text[i]));
}

void write_asciiz(memory& mem, segment_t segment, offset_t offset, std::string_view text) {
    write_text(mem, segment, offset, text);
    mem.write8(segment, static_cast<offset_t>(offset + text.size()), 0);
}

}  // namespace t1400
