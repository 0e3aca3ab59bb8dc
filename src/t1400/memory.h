// The laptop's 1 MiB address space: conventional RAM, CGA text RAM, the upper 128K and the
// BIOS ROM, with the empty holes between them. Addresses wrap at 1 MiB as on an 8088.
#pragma once

#include <sys/types.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace t1400 {

using segment_t = std::uint16_t;
using offset_t = std::uint16_t;
using linear_t = std::uint32_t;

constexpr linear_t memory_size = 0x100000;

constexpr linear_t to_linear(segment_t segment, offset_t offset) {
    return ((linear_t{segment} << 4) + offset) & (memory_size - 1);
}

// Where the regions lie, by segment; the gaps between them hold nothing.
constexpr segment_t conventional_ram_end = 0xA000;  // 640 KB from 0000h, on a fully equipped laptop
constexpr segment_t video_ram_segment = 0xB800;     // CGA text, 16 KB
constexpr segment_t video_ram_end = 0xBC00;
constexpr segment_t upper_ram_segment = 0xDC00;  // the upper 128K, RAM that DOS does not know of
constexpr segment_t upper_ram_end = 0xFC00;
constexpr segment_t rom_segment = 0xFC00;  // the BIOS ROM, to the end of the 1 MiB
constexpr linear_t upper_ram_size = to_linear(upper_ram_end, 0) - to_linear(upper_ram_segment, 0);

enum class region { ram, video, upper_ram, rom, none };

// `ram_end`: where the laptop's conventional RAM ends; a laptop with less than 640 KB has none
// from there up to A000h.
constexpr region region_of(linear_t address, segment_t ram_end) {
    if (address < to_linear(ram_end, 0)) return region::ram;
    if (address >= to_linear(video_ram_segment, 0) && address < to_linear(video_ram_end, 0)) return region::video;
    if (address >= to_linear(upper_ram_segment, 0) && address < to_linear(upper_ram_end, 0)) return region::upper_ram;
    if (address >= to_linear(rom_segment, 0)) return region::rom;
    return region::none;
}

// The laptop came with 640 KB of conventional RAM; the models with less had 512 or 256 KB.
constexpr bool is_conventional_memory_kb(unsigned kilobytes) {
    return kilobytes == 640 || kilobytes == 512 || kilobytes == 256;
}

// The conventional RAM of a laptop with `kilobytes` of it, and back.
constexpr segment_t conventional_end_of(unsigned kilobytes) { return static_cast<segment_t>(kilobytes * 64); }
constexpr unsigned kilobytes_below(segment_t end) { return end / 64u; }

// The memory is kept and saved in pages of 4 KB.
constexpr linear_t memory_page_size = 0x1000;
constexpr std::size_t memory_pages = memory_size / memory_page_size;
using page_checksums = std::array<std::uint32_t, memory_pages>;
using page_set = std::bitset<memory_pages>;

// The file a resumed memory is mapped from, and each page's CRC-32 as that file holds it.
struct memory_source {
    int fd;  // open for reading, closed with the memory
    page_checksums checksums;
    ~memory_source();
};

class memory {
public:
    memory();  // as at power-on, 640 KB
    // No bytes set, nor any page taken from the host, until power_on() or map_file(): for a
    // machine that is about to be resumed from its image or booted.
    struct unset_t {
        explicit unset_t() = default;
    };
    static constexpr unset_t unset{};
    explicit memory(unset_t);
    ~memory();
    memory(const memory&) = delete;
    memory& operator=(const memory&) = delete;

    // Where conventional RAM ends: A000h, or lower on a laptop with less of it.
    segment_t conventional_end() const { return conventional_end_; }
    region region_at(linear_t address) const { return region_of(address & (memory_size - 1), conventional_end_); }

    // Reads, the host code's commonest work on memory, inline.
    std::uint8_t read8(linear_t address) const { return bytes_[address & (memory_size - 1)]; }
    std::uint16_t read16(linear_t address) const {
        return static_cast<std::uint16_t>(read8(address) | (read8(address + 1) << 8));
    }
    void write8(linear_t address, std::uint8_t value);
    void write16(linear_t address, std::uint16_t value);

    std::uint8_t read8(segment_t s, offset_t o) const { return read8(to_linear(s, o)); }
    std::uint16_t read16(segment_t s, offset_t o) const { return read16(to_linear(s, o)); }
    void write8(segment_t s, offset_t o, std::uint8_t v) { write8(to_linear(s, o), v); }
    void write16(segment_t s, offset_t o, std::uint16_t v) { write16(to_linear(s, o), v); }

    // Writes that ignore the ROM's write protection: for the machine's own set-up of the ROM.
    void load_rom(linear_t address, std::span<const std::uint8_t> bytes);

    // The raw 1 MiB, as the machine image stores it. Empty regions hold FFh.
    std::span<std::uint8_t, memory_size> raw() { return std::span<std::uint8_t, memory_size>(bytes_, memory_size); }
    std::span<const std::uint8_t, memory_size> raw() const {
        return std::span<const std::uint8_t, memory_size>(bytes_, memory_size);
    }

    // Power-on content: FFh everywhere (RAM is then set by the BIOS and DOS), with conventional
    // RAM up to `ram_end`.
    void power_on(segment_t ram_end);

    // The bytes and state of `other`, in pages of this process's own.
    void copy_from(const memory& other);

    // For a machine resumed from its image, whose bytes are as that much RAM left them.
    void set_conventional_end(segment_t ram_end) { conventional_end_ = ram_end; }

    // The bytes become the file's from `offset` on, mapped privately: a page is read from the
    // file when first touched, and one that is written becomes this process's own copy, so the
    // file never changes. `checksums` are its pages'. Takes over `fd`, or gives false with
    // nothing changed when the host cannot map the file so.
    bool map_file(int fd, off_t offset, const page_checksums& checksums);

    // The file the bytes are mapped from; none after power_on(), or when they were not mapped.
    const memory_source* source() const { return source_.get(); }

    // The pages that may differ from the source's: the ones this process wrote. Every page
    // when there is no source, or when the host does not tell which pages it copied.
    page_set pages_written() const;

    // Set by a write to the BIOS data area's standby request bytes (0040:00C4-00C6).
    bool standby_request_written = false;

private:
    void drop_source();

    segment_t conventional_end_ = conventional_ram_end;
    std::uint8_t* bytes_;  // mapped: machines live on test stacks too, and a resume maps the image
    std::unique_ptr<memory_source> source_;
};

// A little-endian doubleword, as DOS keeps file sizes, positions and record numbers.
inline std::uint32_t read32(const memory& mem, linear_t at) {
    return mem.read16(at) | std::uint32_t{mem.read16(at + 2)} << 16;
}
inline void write32(memory& mem, linear_t at, std::uint32_t value) {
    mem.write16(at, static_cast<std::uint16_t>(value));
    mem.write16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Text at segment:offset, the offset wrapping inside the segment as a string instruction's does.
// read_asciiz: the bytes before the first zero, at most `limit` of them. write_text: the bytes
// of `text` alone; write_asciiz: followed by a zero.
std::string read_asciiz(const memory& mem, segment_t segment, offset_t offset, std::size_t limit);
void write_text(memory& mem, segment_t segment, offset_t offset, std::string_view text);
void write_asciiz(memory& mem, segment_t segment, offset_t offset, std::string_view text);

}  // namespace t1400
