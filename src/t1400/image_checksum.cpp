#include "t1400/image_checksum.h"

#include <zlib.h>

namespace t1400 {

std::uint32_t image_crc32(std::span<const std::uint8_t> bytes, std::uint32_t so_far) {
    return static_cast<std::uint32_t>(::crc32_z(so_far, bytes.data(), bytes.size()));
}

std::uint32_t image_crc32_joined(std::uint32_t so_far, std::uint32_t next, std::size_t length) {
    return static_cast<std::uint32_t>(::crc32_combine(so_far, next, static_cast<z_off_t>(length)));
}

}  // namespace t1400
