#include "t1400/image_checksum.h"

#include <zlib.h>

namespace t1400 {

std::uint32_t image_crc32(std::span<const std::uint8_t> bytes, std::uint32_t so_far) {
    return static_cast<std::uint32_t>(::crc32_z(so_far, bytes.data(), bytes.size()));
}

}  // namespace t1400
