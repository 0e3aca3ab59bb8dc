#include "t1400/views/snapshots.h"

#include <sys/stat.h>

#include <array>
#include <ctime>
#include <memory>

#include "t1400/dos/arena.h"
#include "t1400/dos/owner_name.h"
#include "t1400/dos/psp.h"
#include "t1400/image.h"
#include "t1400/machine.h"
#include "t1400/snapshot_files.h"

namespace t1400 {

namespace {

// The file's own time: a link in the folder is not followed.
std::string modification_time(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return "?";
    std::tm local{};
    ::localtime_r(&status.st_mtime, &local);
    std::array<char, 32> text{};
    return std::string(text.data(), std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local));
}

void add_residents(const memory& mem, const arena_listing& listing, std::vector<std::string>& programs) {
    for (const mcb_info& block : listing.blocks) {
        const bool program_block = block.owner == block.segment + 1 && block.owner != owner_dos;
        if (!program_block || mem.read16(block.owner, psp::parent) == block.owner) continue;
        programs.push_back(owner_name(mem, block.owner));
    }
}

std::string residents_line(const std::string& image_path, const std::string& name) {
    auto m = std::make_unique<machine>(memory::unset);
    try {
        load_snapshot(*m, image_path, name);
    } catch (const image_error& error) {
        return std::string("cannot be read: ") + error.what();
    }
    const std::vector<std::string> programs = resident_programs(*m);
    if (programs.empty()) return "nothing resident";
    std::string line = "resident:";
    for (const std::string& program : programs) line += " " + program;
    return line;
}

}  // namespace

std::string snapshots_text(const std::string& image_path) {
    const std::vector<std::string> names = snapshot_names(image_path);
    if (names.empty()) return "no snapshots ('t1400 save NAME' takes one)\n";
    std::string text;
    for (const std::string& name : names) {
        text += name + "  " + modification_time(snapshot_path(image_path, name)) + "  " +
                residents_line(image_path, name) + "\n";
    }
    return text;
}

std::vector<std::string> resident_programs(const machine& m) {
    std::vector<std::string> programs;
    const arena_listing dos_chain = arena_blocks(m.mem);
    add_residents(m.mem, dos_chain, programs);
    add_residents(m.mem, upper_chain_apart(m.mem, dos_chain), programs);
    return programs;
}

}  // namespace t1400
