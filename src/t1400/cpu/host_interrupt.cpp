#include <csignal>

#include "t1400/cpu/cpu.h"

namespace t1400 {

namespace {
// Set from the host's SIGINT handler, which may touch nothing but a flag of this type: the one
// piece of the machine's state that cannot live in the machine.
volatile std::sig_atomic_t host_interrupt_flag = 0;
}  // namespace

void cpu_request_interrupt_from_host() { host_interrupt_flag = 1; }

bool host_interrupt_pending() { return host_interrupt_flag != 0; }

bool take_host_interrupt() {
    if (host_interrupt_flag == 0) return false;
    host_interrupt_flag = 0;
    return true;
}

}  // namespace t1400
