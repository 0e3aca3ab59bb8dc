#include "t1400/machine.h"

#include "t1400/cpu/cpu.h"

namespace t1400 {

machine::machine() = default;
machine::machine(memory::unset_t) : mem(memory::unset) {}
machine::~machine() = default;

void restore_machine(machine& m, const machine& from) {
    m.mem.copy_from(from.mem);
    static_cast<machine_state&>(m) = from;
    m.guest_cpu.reset();
}

}  // namespace t1400
