#include "t1400/dos/resident_holder.h"

#include <algorithm>
#include <map>

#include "t1400/dos/arena.h"
#include "t1400/dos/owner_name.h"
#include "t1400/dos/psp.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr segment_t conventional_end = 0xA000;

bool running(const machine& m, std::uint16_t psp) {
    return std::any_of(m.processes.begin(), m.processes.end(),
                       [psp](const running_process& p) { return p.psp == psp; });
}

// A program that stays: a PSP (INT 20h at its start) that is not its own parent, as the primary
// shell is, and has ended.
bool resident(const machine& m, std::uint16_t owner) {
    if (owner == owner_free || owner == owner_dos) return false;
    if (m.mem.read16(owner, psp::int20) != 0x20CD) return false;
    return m.mem.read16(owner, psp::parent) != owner && !running(m, owner);
}

}  // namespace

std::optional<resident_holder> largest_resident_program(const machine& m) {
    std::map<std::uint16_t, std::uint32_t> held;
    for (const mcb_info& block : arena_blocks(m.mem).blocks)
        if (block.segment < conventional_end && resident(m, block.owner)) held[block.owner] += block.size;
    const auto largest =
        std::max_element(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (largest == held.end()) return std::nullopt;
    return resident_holder{largest->first, owner_name(m.mem, largest->first), largest->second};
}

}  // namespace t1400
