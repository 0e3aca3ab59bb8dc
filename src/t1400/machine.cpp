#include "t1400/machine.h"

#include "t1400/cpu/cpu.h"

namespace t1400 {

machine::machine() = default;
machine::machine(memory::unset_t) : mem(memory::unset) {}
machine::~machine() = default;

}  // namespace t1400
