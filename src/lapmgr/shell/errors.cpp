#include "lapmgr/shell/errors.h"

#include "lapmgr/shell/console.h"

namespace lapmgr {

void report_error(run& r, std::int16_t index, std::uint16_t code) {
    out_printf(r.machine, "LAPMGR Error : %s\n\nError code : %X\n\n", error_table[static_cast<std::size_t>(index)],
               unsigned{code});
    dos_exit(r.machine, 0);
}

void list_error_messages(run& r) {
    clear_screen(r);
    out_printf(r.machine, "LAPMGR error messages\n\n");
    for (std::size_t index = 0; index < error_table.size(); ++index) {
        out_printf(r.machine, "%8d  %s\n", static_cast<int>(index), error_table[index]);
    }
}

}  // namespace lapmgr
