// The sample DOS programs of drive A:\SAMPLES, assembled from samples/*.asm at build time.
#pragma once

#include <cstddef>
#include <span>

namespace samples {

struct sample_program {
    const char* dos_name;  // "CLOCK.COM": the 8.3 name on drive A:
    const unsigned char* bytes;
    std::size_t size;
};

std::span<const sample_program> sample_programs();

}  // namespace samples
