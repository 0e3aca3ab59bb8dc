// INT 21h: the function table, the machine's refusals, and the trace of calls.
#include <cstdio>

#include "t1400/dos/errors.h"
#include "t1400/dos/exec.h"
#include "t1400/dos/functions.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

dos_function_table build_table() {
    dos_function_table table{};
    install_memory_functions(table);
    install_system_functions(table);
    install_process_functions(table);
    install_console_functions(table);
    install_file_functions(table);
    return table;
}

const dos_function_table& function_table() {
    static const dos_function_table table = build_table();
    return table;
}

// A call the machine's settings make DOS refuse, once its passes are used up.
bool refused(machine& m, cpu_regs& r) {
    for (refused_call& rule : m.refused_calls) {
        const bool match = rule.match_al ? r.ax == rule.function : r.ah() == (rule.function >> 8);
        if (!match) continue;
        if (rule.passes > 0) {
            --rule.passes;
            return false;
        }
        fail(r, rule.error);
        return true;
    }
    return false;
}

void trace(machine& m, const char* when, const cpu_regs& r) {
    if (!m.settings.trace_dos || !m.host.write_stderr) return;
    char line[128];
    std::snprintf(line, sizeof line, "t1400: int 21h %s AX=%04X BX=%04X CX=%04X DX=%04X DS=%04X ES=%04X CF=%d\n", when,
                  r.ax, r.bx, r.cx, r.dx, r.ds, r.es, r.carry_set() ? 1 : 0);
    m.host.write_stderr(line);
}

}  // namespace

void dos_internal_call(machine& m, cpu_regs& regs) {
    if (dos_function f = function_table()[regs.ah()])
        f(m, regs);
    else
        fail(regs, dos_error::invalid_function);
}

void dos_int21(machine& m, cpu_regs& regs) {
    trace(m, "in ", regs);
    if (!refused(m, regs)) {
        dos_internal_call(m, regs);
    }
    trace(m, "out", regs);
}

}  // namespace t1400
