// Launches seen from outside: the environment LAPMGR inherits from the primary shell, and the
// program that a load left resident in the upper arena.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lapmgr/arena/arena_fixture.h"
#include "t1400/dos/arena.h"
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/environment.h"
#include "t1400/machine.h"

namespace lapmgr_test {

// Gives the primary shell (the current process at its prompt) a new environment holding
// `strings` (NAME=value strings, each with its zero byte; the closing zero is added), in a block
// cut from the start of the low arena's last free block. LAPMGR started from the shell gets a
// copy of it.
inline void give_shell_environment(t1400::machine& m, std::string_view strings) {
    const t1400::segment_t shell = t1400::current_psp(m);
    const t1400::mcb_info last = t1400::arena_blocks(m.mem).blocks.back();
    const auto paragraphs = static_cast<std::uint16_t>((strings.size() + 1 + 15) / 16);
    write_mcb(m.mem, last.segment, 'M', shell, paragraphs);
    write_mcb(m.mem, static_cast<t1400::segment_t>(last.segment + paragraphs + 1), 'Z', 0,
              static_cast<std::uint16_t>(last.size - paragraphs - 1));

    const auto environment = static_cast<t1400::segment_t>(last.segment + 1);
    t1400::write_asciiz(m.mem, environment, 0, strings);
    m.mem.write16(shell, t1400::psp::environment, environment);
}

// The PSP of the first process that owns a program block in the upper arena (a block whose
// owner is the PSP in it); 0 when there is none.
inline t1400::segment_t upper_resident_psp(const t1400::machine& m) {
    for (const t1400::segment_t at : upper_arena_chain(m.mem)) {
        const std::uint8_t type = m.mem.read8(at, 0);
        if (type != 'M' && type != 'Z') break;
        const auto block = static_cast<t1400::segment_t>(at + 1);
        if (m.mem.read16(at, 1) == block) return block;
    }
    return 0;
}

// The full path recorded in the environment of that process; empty when there is none.
inline std::string upper_resident_path(const t1400::machine& m) {
    const t1400::segment_t psp = upper_resident_psp(m);
    if (psp == 0) return {};
    return t1400::environment_program_path(m.mem, m.mem.read16(psp, t1400::psp::environment));
}

}  // namespace lapmgr_test
