// The 8086 register file as the machine's services see it.
#pragma once

#include <cstdint>

namespace t1400 {

struct cpu_regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
    std::uint16_t cs = 0, ds = 0, es = 0, ss = 0, ip = 0;
    std::uint16_t flags = 0x0202;

    std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
    std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
    std::uint8_t cl() const { return static_cast<std::uint8_t>(cx); }
    std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
    std::uint8_t dl() const { return static_cast<std::uint8_t>(dx); }
    std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
    void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
    void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
    void set_bl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
    void set_bh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
    void set_cl(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0xFF00) | v); }
    void set_ch(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0x00FF) | (v << 8)); }
    void set_dl(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0xFF00) | v); }
    void set_dh(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0x00FF) | (v << 8)); }

    static constexpr std::uint16_t carry = 0x0001;
    static constexpr std::uint16_t zero = 0x0040;
    static constexpr std::uint16_t interrupt = 0x0200;
    bool carry_set() const { return (flags & carry) != 0; }
    void set_carry(bool on) { flags = static_cast<std::uint16_t>(on ? (flags | carry) : (flags & ~carry)); }
    void set_zero(bool on) { flags = static_cast<std::uint16_t>(on ? (flags | zero) : (flags & ~zero)); }
};

// A DOS error return: carry set, AX = code.
inline void fail(cpu_regs& r, std::uint16_t code) {
    r.ax = code;
    r.set_carry(true);
}
inline void succeed(cpu_regs& r) { r.set_carry(false); }

}  // namespace t1400
