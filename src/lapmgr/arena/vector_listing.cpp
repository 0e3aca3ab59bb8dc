#include "lapmgr/arena/vector_listing.h"

#include "lapmgr/arena/vectors.h"
#include "lapmgr/shell/console.h"

namespace lapmgr {

void list_vectors(run& r) {
    clear_screen(r);
    // Vector FFh is left out.
    for (unsigned v = 0; v < 0xFF; ++v) {
        const far_address handler = get_vector(r, static_cast<std::uint8_t>(v));
        out_printf(r.machine, "%8d %8X %8X\n", static_cast<int>(v), unsigned{handler.segment},
                   unsigned{handler.offset});
    }
}

}  // namespace lapmgr
