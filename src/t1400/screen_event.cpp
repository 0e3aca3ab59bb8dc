#include "t1400/screen_event.h"

#include "t1400/machine.h"

namespace t1400 {

void tell_screen(machine& m, const screen_event& event) {
    if (m.host.show_screen) m.host.show_screen(event);
}

}  // namespace t1400
