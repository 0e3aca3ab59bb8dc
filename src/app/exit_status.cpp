#include "app/exit_status.h"

namespace app::exit_status {

int of_program(std::uint8_t return_code, const t1400::program_ending& ending) {
    switch (ending.stopped) {
        case t1400::stop_cause::host_interrupt:
            return control_c;
        case t1400::stop_cause::budget:
            return budget;
        case t1400::stop_cause::invalid_opcode:
            return invalid_opcode;
        case t1400::stop_cause::halted:
            return halted;
        case t1400::stop_cause::cpu_fault:
            return cpu_fault;
        case t1400::stop_cause::exit_lost:
            return never_ran;
        case t1400::stop_cause::none:
            break;
    }
    if (ending.type == t1400::exit_type::control_c) return control_c;
    if (ending.type == t1400::exit_type::critical_error) return critical_error;
    return return_code;
}

}  // namespace app::exit_status
