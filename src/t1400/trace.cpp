#include "t1400/trace.h"

#include <chrono>
#include <cstdio>

#include "t1400/machine.h"

namespace t1400 {

bool tracing(const machine& m) { return m.settings.trace_dos && m.host.write_trace; }

void trace_event(machine& m, const std::string& event) {
    if (!tracing(m)) return;
    const auto now = std::chrono::floor<std::chrono::milliseconds>(machine_time(m));
    const auto day = std::chrono::floor<std::chrono::days>(now);
    const std::chrono::hh_mm_ss<std::chrono::milliseconds> time(now - day);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d ", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
    m.host.write_trace(stamp + event + "\n");
}

std::string trace_registers(const cpu_regs& r) {
    char text[96];
    std::snprintf(text, sizeof text, "AX=%04X BX=%04X CX=%04X DX=%04X DS=%04X ES=%04X CF=%d", r.ax, r.bx, r.cx, r.dx,
                  r.ds, r.es, r.carry_set() ? 1 : 0);
    return text;
}

}  // namespace t1400
