#include "t1400/image_checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <span>
#include <vector>

namespace {

std::uint32_t zlib_crc32(std::span<const std::uint8_t> bytes, std::uint32_t so_far = 0) {
    return static_cast<std::uint32_t>(::crc32_z(so_far, bytes.data(), bytes.size()));
}

// Bytes with no pattern a folding error could hide behind.
std::vector<std::uint8_t> noise(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t state = 0x12345678;
    for (std::uint8_t& byte : bytes) {
        state = state * 1664525 + 1013904223;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

TEST(ImageChecksum, EqualsZlibsForEveryLengthAroundTheFoldingSteps) {
    const std::vector<std::uint8_t> bytes = noise(1000);
    for (std::size_t start : {0u, 1u, 7u}) {
        for (std::size_t length = 0; start + length <= 300; ++length) {
            const auto piece = std::span(bytes).subspan(start, length);
            ASSERT_EQ(t1400::image_crc32(piece), zlib_crc32(piece)) << start << "+" << length;
        }
    }
}

TEST(ImageChecksum, OfAWholeImageAndContinuedFromAnEarlierPart) {
    const std::vector<std::uint8_t> image = noise(1052672);
    const auto header = std::span(image).first(4096);
    const auto memory = std::span(image).subspan(4096);
    EXPECT_EQ(t1400::image_crc32(image), zlib_crc32(image));
    EXPECT_EQ(t1400::image_crc32(memory, t1400::image_crc32(header)), zlib_crc32(image));
    EXPECT_EQ(t1400::image_crc32(std::vector<std::uint8_t>(4096, 0xFF)), zlib_crc32(std::vector<std::uint8_t>(4096, 0xFF)));
    EXPECT_EQ(t1400::image_crc32(std::span<const std::uint8_t>()), 0u);
}

}  // namespace
