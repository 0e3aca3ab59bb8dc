// Who holds the conventional memory a program could not be loaded into: the resident program
// with the most of it, named as `t1400 blocks` names owners.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace t1400 {

struct machine;

struct resident_holder {
    std::uint16_t psp = 0;
    std::string name;
    std::uint32_t paragraphs = 0;  // of every block it owns below A000h
};

// The program holding the most paragraphs of DOS's chain below A000h, other than DOS, the
// primary shell and the programs running now; none when no other program holds any.
std::optional<resident_holder> largest_resident_program(const machine& m);

}  // namespace t1400
