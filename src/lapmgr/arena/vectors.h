// Interrupt vectors, read through DOS (function 35h), never from the table directly.
#pragma once

#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

struct far_address {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

far_address get_vector(run& r, std::uint8_t vector);

}  // namespace lapmgr
