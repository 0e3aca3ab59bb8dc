#include "t1400/bios/graphics_pixels.h"

#include "t1400/bios/display.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr offset_t odd_rows_bank = 0x2000;
constexpr unsigned row_bytes = 80;
constexpr std::uint8_t xor_bit = 0x80;

struct pixel_place {
    offset_t byte;
    unsigned shift;  // of the pixel's bits, counted from the byte's low end
    std::uint8_t mask;
};

unsigned bits_per_pixel(std::uint8_t mode) { return mode == 6 ? 1 : 2; }

std::optional<pixel_place> place_of(const machine& m, unsigned x, unsigned y) {
    const std::uint8_t mode = video_mode(m);
    if (!is_graphics_mode(mode) || x >= graphics_width(mode) || y >= graphics_rows) return std::nullopt;
    const unsigned bits = bits_per_pixel(mode);
    const unsigned pixels_per_byte = 8 / bits;
    const auto byte = static_cast<offset_t>(pixel_row_offset(y) + x / pixels_per_byte);
    const unsigned shift = (pixels_per_byte - 1 - x % pixels_per_byte) * bits;
    return pixel_place{byte, shift, static_cast<std::uint8_t>((1u << bits) - 1)};
}

}  // namespace

bool is_graphics_mode(std::uint8_t mode) { return mode >= 4 && mode <= 6; }

unsigned graphics_width(std::uint8_t mode) { return mode == 6 ? 640 : 320; }

offset_t pixel_row_offset(unsigned y) { return static_cast<offset_t>((y & 1) * odd_rows_bank + (y >> 1) * row_bytes); }

std::optional<std::uint8_t> read_pixel(const machine& m, unsigned x, unsigned y) {
    const auto place = place_of(m, x, y);
    if (!place) return std::nullopt;
    return static_cast<std::uint8_t>((m.mem.read8(video_ram_segment, place->byte) >> place->shift) & place->mask);
}

void write_pixel(machine& m, unsigned x, unsigned y, std::uint8_t colour) {
    const auto place = place_of(m, x, y);
    if (!place) return;
    const std::uint8_t old = m.mem.read8(video_ram_segment, place->byte);
    const auto bits = static_cast<std::uint8_t>((colour & place->mask) << place->shift);
    const auto kept = static_cast<std::uint8_t>(old & ~(place->mask << place->shift));
    m.mem.write8(video_ram_segment, place->byte,
                 colour & xor_bit ? static_cast<std::uint8_t>(old ^ bits) : static_cast<std::uint8_t>(kept | bits));
}

}  // namespace t1400
