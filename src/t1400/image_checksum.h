// The machine image's checksum: CRC-32 as zlib, gzip and `crc32` compute it.
#pragma once

#include <cstdint>
#include <span>

namespace t1400 {

// The CRC-32 of `bytes` following bytes whose CRC-32 is `so_far` (0 for none), so that
// image_crc32(b, image_crc32(a)) is the CRC-32 of a followed by b.
std::uint32_t image_crc32(std::span<const std::uint8_t> bytes, std::uint32_t so_far = 0);

// The CRC-32 of bytes whose CRC-32 is `so_far` followed by `length` bytes whose own is `next`.
std::uint32_t image_crc32_joined(std::uint32_t so_far, std::uint32_t next, std::size_t length);

}  // namespace t1400
