#include "t1400/memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace t1400 {

namespace {

constexpr linear_t standby_request_first = 0x4C4;
constexpr linear_t standby_request_last = 0x4C6;

// Anonymous pages: the host gives them only when they are first written.
std::uint8_t* fresh_pages() {
    void* pages = ::mmap(nullptr, memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return static_cast<std::uint8_t*>(pages);
}

// What /proc/self/pagemap tells of a page: present, swapped out, backed by a file.
constexpr std::uint64_t page_present = std::uint64_t{1} << 63;
constexpr std::uint64_t page_swapped = std::uint64_t{1} << 62;
constexpr std::uint64_t page_of_file = std::uint64_t{1} << 61;

}  // namespace

memory_source::~memory_source() { ::close(fd); }

memory::memory() : memory(unset) { power_on(conventional_ram_end); }

memory::memory(unset_t) : bytes_(fresh_pages()) {}

memory::~memory() { ::munmap(bytes_, memory_size); }

void memory::drop_source() {
    if (!source_) return;
    std::uint8_t* const pages = fresh_pages();
    ::munmap(bytes_, memory_size);
    bytes_ = pages;
    source_.reset();
}

void memory::power_on(segment_t ram_end) {
    drop_source();
    conventional_end_ = ram_end;
    std::fill(bytes_, bytes_ + memory_size, 0xFF);
    standby_request_written = false;
}

void memory::copy_from(const memory& other) {
    drop_source();
    std::copy(other.bytes_, other.bytes_ + memory_size, bytes_);
    conventional_end_ = other.conventional_end_;
    standby_request_written = other.standby_request_written;
}

bool memory::map_file(int fd, off_t offset, const page_checksums& checksums) {
    if (::sysconf(_SC_PAGESIZE) != memory_page_size) return false;  // a host page would span two of ours
    void* pages = ::mmap(nullptr, memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, offset);
    if (pages == MAP_FAILED) return false;
    // A first read of a page maps the file's cached pages around it too, 64 KB at a time. Only
    // areas of their own would narrow that (MADV_RANDOM does not): a page each held 180 KB
    // less at MAP's peak, but their set-up and teardown doubled MAP's time.
    ::munmap(bytes_, memory_size);
    bytes_ = static_cast<std::uint8_t*>(pages);
    source_.reset(new memory_source{fd, checksums});
    return true;
}

// A page of a private file mapping that was written is the process's own, no longer the
// file's: pagemap tells it as present and anonymous, or swapped out.
page_set memory::pages_written() const {
    page_set written;
    written.set();
    if (!source_) return written;
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return written;
    const volatile std::uint8_t* first_byte = bytes_;
    (void)*first_byte;
    std::array<std::uint64_t, memory_pages> entries{};
    const auto first = reinterpret_cast<std::uintptr_t>(bytes_) / memory_page_size;
    const auto size = static_cast<ssize_t>(sizeof entries);
    const bool read = ::pread(pagemap, entries.data(), sizeof entries, static_cast<off_t>(first * 8)) == size;
    ::close(pagemap);
    // Page 0, just read, is present: a pagemap that says otherwise tells nothing.
    if (!read || (entries[0] & (page_present | page_swapped)) == 0) return written;
    for (std::size_t page = 0; page < memory_pages; ++page) {
        const std::uint64_t entry = entries[page];
        written[page] = (entry & page_swapped) != 0 || ((entry & page_present) != 0 && (entry & page_of_file) == 0);
    }
    return written;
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
