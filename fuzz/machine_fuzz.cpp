// Arbitrary bytes as the machine's memory and image header: a layout to start from (booted,
// or after samples were loaded into the upper 128K, with 640, 512 or 256 KB), patches of its memory and the image
// header's fields; then the commands that read memory run over it: t1400 blocks, LAPMGR MAP,
// INT_TABLE and a LOAD, a few lines at the prompt (the shell's own calls, through whatever
// handlers the patches hooked), and a resume from the image the machine saves, with the settings
// it keeps read. No input may crash or hang the host, or make it read outside the machine.
//
// Input: [layout] [header flags] [14 bytes: image bytes 24-37] [16 bytes: image bytes 8-23, when
// flag bit 0 is set] [length, then that many bytes: image bytes from 64 on, the kept settings,
// when flag bit 1 is set] then patches, each [3 bytes: linear address, little-endian] [length]
// [bytes].
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_laptop.h"
#include "t1400/bios/clock.h"
#include "t1400/dos/arena.h"
#include "t1400/image.h"
#include "t1400/image_checksum.h"
#include "t1400/image_file.h"
#include "t1400/programs/native_process.h"
#include "t1400/session.h"
#include "t1400/settings.h"
#include "terminal/key_decoder.h"

namespace {

void run_lapmgr(t1400::machine& m, const std::vector<std::string>& words) {
    if (const auto tail = t1400::build_command_tail(words)) (void)t1400::run_from_shell(m, "A:\\LAPMGR.EXE", *tail);
}

// The layouts inputs start from, made once for each size of conventional memory, 640 KB first:
// a booted laptop, one with the clock loaded into a fresh upper arena, one with two residents
// beside a hook of vectors 20h-2Eh.
const std::vector<std::unique_ptr<t1400::machine>>& layouts() {
    static const std::vector<std::unique_ptr<t1400::machine>> made = [] {
        const std::vector<std::vector<std::vector<std::string>>> loads = {
            {},
            {{"LOAD_AND_INIT", "A:\\SAMPLES\\CLOCK.COM"}},
            {{"LOAD_AND_INIT", "A:\\SAMPLES\\CLOCK.COM"},
             {"LOAD", "A:\\SAMPLES\\KEEP27.COM", "1", "2"},
             {"LOAD", "A:\\SAMPLES\\HOOK15.COM"}},
        };
        std::vector<std::unique_ptr<t1400::machine>> all;
        for (const unsigned kilobytes : {640u, 512u, 256u}) {
            for (const auto& commands : loads) {
                auto m = fuzz_support::booted_machine(kilobytes);
                const std::uint64_t budget = m->settings.instruction_budget;
                m->settings.instruction_budget = 0;
                for (const auto& words : commands) run_lapmgr(*m, words);
                m->settings.instruction_budget = budget;
                all.push_back(std::move(m));
            }
        }
        return all;
    }();
    return made;
}

struct input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
};

void apply_patches(t1400::machine& m, input& in) {
    while (in.more()) {
        const std::uint32_t address = in.next() | (in.next() << 8) | (std::uint32_t{in.next()} << 16);
        const unsigned length = in.next();
        for (unsigned i = 0; i < length && in.more(); ++i)
            m.mem.raw()[(address + i) & (t1400::memory_size - 1)] = in.next();
    }
}

void read_memory_as_the_commands_do(t1400::machine& m) {
    (void)t1400::arena_blocks(m.mem);
    (void)t1400::arena_blocks_from(m.mem, t1400::upper_ram_segment);
    (void)t1400::arena_damage(m.mem);
    run_lapmgr(m, {"MAP"});
    run_lapmgr(m, {"INT_TABLE"});
    run_lapmgr(m, {"LOAD", "A:\\SAMPLES\\ECHOTAIL.COM", "x"});
}

void type_at_the_prompt(t1400::machine& m) {
    // The prompt's own output goes to the host; a command's output to CON runs the screen's handlers.
    static const std::string lines = "VER\r\nVER > CON\r\nDIR A:\\\r\nEXIT\r\n";
    std::size_t typed = 0;
    m.host.read_key = t1400::keys_from_bytes(
        [&](int) { return typed < lines.size() ? static_cast<unsigned char>(lines[typed++]) : t1400::byte_stream_end; },
        false);
    try {
        (void)t1400::run_shell_prompt(m);
    } catch (const t1400::shell_cut_off&) {
        // a hooked handler cut the prompt's calls off: one line, as the front ends report it
    }
    m.host.read_key = nullptr;
}

// The image this machine saves, with header fields from the input and its checksum made
// right, so that the load's own checks of the fields are what decides; then the machine as a
// run resumes it: as booted, the image read over it. The header and checksum are patched in
// place: the memory in the file is the machine's, which the save left as it was, and no
// machine maps the file yet, since the save made it afresh.
struct header_fields {
    bool whole = false;                       // bytes 8-23 too
    std::array<std::uint8_t, 30> bytes{};     // 24-37, then 8-23
    std::vector<std::uint8_t> kept_settings;  // from byte 64 on, when the input has them
};

void resume_from_image(t1400::machine& m, const header_fields& header) {
    const std::string path = m.settings.image_path;
    t1400::save_image(m, path);
    std::array<std::uint8_t, t1400::image_memory_offset> start{};
    {
        const t1400::file_descriptor file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        if (file.get() < 0 || ::pread(file.get(), start.data(), start.size(), 0) != std::ssize(start)) return;
        for (std::size_t i = 0; i < 14; ++i) start[24 + i] = header.bytes[i];
        if (header.whole)
            for (std::size_t i = 0; i < 16; ++i) start[8 + i] = header.bytes[14 + i];
        std::copy(header.kept_settings.begin(), header.kept_settings.end(), start.begin() + t1400::image_header_size);
        const std::uint32_t crc = t1400::image_crc32(m.mem.raw(), t1400::image_crc32(start));
        std::array<std::uint8_t, 4> checksum{};
        for (std::size_t i = 0; i < 4; ++i) checksum[i] = static_cast<std::uint8_t>(crc >> (8 * i));
        if (::pwrite(file.get(), start.data(), start.size(), 0) != std::ssize(start) ||
            ::pwrite(file.get(), checksum.data(), checksum.size(), t1400::image_checksum_offset) !=
                std::ssize(checksum))
            return;
    }

    fuzz_support::restore_boot(m);
    try {
        if (t1400::load_image(m, path) != t1400::image_found::loaded) return;
    } catch (const t1400::image_error&) {
        return;  // refused with its one line, as the front ends report it
    }
    try {
        (void)t1400::read_settings({}, m.kept, m.settings.drive_c);
    } catch (const t1400::settings_error&) {
        // told in one line, and the run does not start
    }
    t1400::set_ticks_from_clock(m);
    run_lapmgr(m, {"MAP"});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input in{data, size};
    const t1400::machine& layout = *layouts()[in.next() % layouts().size()];
    const std::uint8_t flags = in.next();
    header_fields header;
    header.whole = (flags & 1) != 0;
    for (std::size_t i = 0; i < (header.whole ? 30 : 14); ++i) header.bytes[i] = in.next();
    if ((flags & 2) != 0)
        for (unsigned length = in.next(); length > 0 && in.more(); --length) header.kept_settings.push_back(in.next());

    t1400::machine& m = fuzz_support::laptop_as(layout);
    apply_patches(m, in);
    try {
        read_memory_as_the_commands_do(m);
        type_at_the_prompt(m);
        resume_from_image(m, header);
    } catch (const std::exception&) {
        // A host-side failure the front ends report in one line; no crash.
    }
    return 0;
}
