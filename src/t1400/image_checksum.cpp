#include "t1400/image_checksum.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace t1400 {

namespace {

std::uint32_t crc32_by_zlib(std::span<const std::uint8_t> bytes, std::uint32_t so_far) {
    return static_cast<std::uint32_t>(::crc32_z(so_far, bytes.data(), bytes.size()));
}

#if defined(__x86_64__)

// zlib's CRC-32 runs at about 2 GB/s; an image is checked at every load and every save. With
// carry-less multiplication the message is folded 64 bytes at a time instead: each 128-bit lane
// is multiplied by x^n mod P(x) for the distance it moves and added to the lane there, then the
// last 128 bits are reduced to 32 (Barrett). The constants are x^n mod P, bit-reflected as this
// CRC's bits are, and shifted left once.
constexpr long long x_544 = 0x154442bd4, x_480 = 0x1c6e41596;  // 512 bits on
constexpr long long x_160 = 0x1751997d0, x_96 = 0x0ccaa009e;    // 128 bits on
constexpr long long x_64 = 0x163cd6124;
constexpr long long p_reflected = 0x1db710641, mu_reflected = 0x1f7011641;  // P, and x^64 / P
constexpr std::size_t fold_bytes = 64;

[[gnu::target("pclmul,sse2")]] __m128i fold(__m128i lane, __m128i by, __m128i onto) {
    const __m128i low = _mm_clmulepi64_si128(lane, by, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, by, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), onto);
}

// The CRC state (not inverted) after `bytes`, a multiple of 16 of them and at least 64.
[[gnu::target("pclmul,sse2")]] std::uint32_t folded_crc(const std::uint8_t* bytes, std::size_t length,
                                                        std::uint32_t state) {
    const auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)); };
    __m128i lanes[4] = {_mm_xor_si128(load(0), _mm_cvtsi32_si128(static_cast<int>(state))), load(16), load(32),
                        load(48)};
    std::size_t at = fold_bytes;
    const __m128i by_512 = _mm_set_epi64x(x_480, x_544);
    for (; at + fold_bytes <= length; at += fold_bytes)
        for (int i = 0; i < 4; ++i) lanes[i] = fold(lanes[i], by_512, load(at + 16 * static_cast<std::size_t>(i)));
    const __m128i by_128 = _mm_set_epi64x(x_96, x_160);
    __m128i lane = fold(fold(fold(lanes[0], by_128, lanes[1]), by_128, lanes[2]), by_128, lanes[3]);
    for (; at < length; at += 16) lane = fold(lane, by_128, load(at));

    // 128 bits to 64, then to 32 with x^64, then the Barrett reduction.
    const __m128i low_32 = _mm_set_epi32(0, 0, 0, -1);
    lane = _mm_xor_si128(_mm_srli_si128(lane, 8), _mm_clmulepi64_si128(by_128, lane, 0x01));
    lane = _mm_xor_si128(_mm_srli_si128(lane, 4),
                         _mm_clmulepi64_si128(_mm_and_si128(lane, low_32), _mm_set_epi64x(0, x_64), 0x00));
    const __m128i barrett = _mm_set_epi64x(mu_reflected, p_reflected);
    const __m128i quotient = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(lane, low_32), barrett, 0x10), low_32);
    lane = _mm_xor_si128(lane, _mm_clmulepi64_si128(quotient, barrett, 0x00));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(lane, 4)));
}

bool has_carry_less_multiply() { return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2"); }

#endif

}  // namespace

std::uint32_t image_crc32(std::span<const std::uint8_t> bytes, std::uint32_t so_far) {
#if defined(__x86_64__)
    const std::size_t folded = bytes.size() & ~std::size_t{15};
    if (folded >= fold_bytes && has_carry_less_multiply()) {
        so_far = ~folded_crc(bytes.data(), folded, ~so_far);
        bytes = bytes.subspan(folded);
    }
#endif
    return crc32_by_zlib(bytes, so_far);
}

}  // namespace t1400
