// The trace of a run: one line per event, after the machine's time, for people and for grep:
// INT 21h and INT 10h calls with their registers in and out, programs started, kept and ended,
// and the machine's stops.
#pragma once

#include <string>

#include "t1400/cpu_regs.h"

namespace t1400 {

struct machine;

bool tracing(const machine& m);
void trace_event(machine& m, const std::string& event);

// "AX=0900 BX=0000 CX=0000 DX=0108 DS=0E73 ES=0E73 CF=0"
std::string trace_registers(const cpu_regs& r);

}  // namespace t1400
