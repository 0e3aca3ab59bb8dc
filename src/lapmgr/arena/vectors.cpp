#include "lapmgr/arena/vectors.h"

#include "lapmgr/dos/dos_services.h"

namespace lapmgr {

far_address get_vector(run& r, std::uint8_t vector) {
    r.dos_regs.ax = static_cast<std::uint16_t>(0x3500 | vector);
    dos_call_seg(r);
    return {r.dos_sregs.es, r.dos_regs.bx};
}

}  // namespace lapmgr
