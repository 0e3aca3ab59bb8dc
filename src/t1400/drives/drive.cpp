#include "t1400/drives/drive.h"

#include <utility>

#include "t1400/machine.h"

namespace t1400 {

const dos_drive* drive_by_number(const machine& m, std::uint8_t number) {
    switch (number) {
        case drive_a:
            return &m.drives.a;
        case drive_b:
            return &m.drives.b;
        case drive_c:
            return &m.drives.c;
        default:
            return nullptr;
    }
}

dos_drive* drive_by_number(machine& m, std::uint8_t number) {
    return const_cast<dos_drive*>(drive_by_number(std::as_const(m), number));
}

std::string host_root(const machine& m) { return m.settings.drive_c.empty() ? "." : m.settings.drive_c; }

}  // namespace t1400
