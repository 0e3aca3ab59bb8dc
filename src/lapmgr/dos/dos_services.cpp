#include "lapmgr/dos/dos_services.h"

namespace lapmgr {

namespace {

std::uint16_t call(run& r, bool use_segments) {
    interrupt_regs regs;
    regs.ax = r.dos_regs.ax;
    regs.bx = r.dos_regs.bx;
    regs.cx = r.dos_regs.cx;
    regs.dx = r.dos_regs.dx;
    regs.si = r.dos_regs.si;
    regs.di = r.dos_regs.di;
    regs.es = r.dos_sregs.es;
    regs.ds = r.dos_sregs.ds;
    int21(r.machine, regs, use_segments);
    r.dos_regs.ax = regs.ax;
    r.dos_regs.bx = regs.bx;
    r.dos_regs.cx = regs.cx;
    r.dos_regs.dx = regs.dx;
    r.dos_regs.si = regs.si;
    r.dos_regs.di = regs.di;
    r.dos_regs.flags = regs.flags;
    r.dos_regs.carry = (regs.flags & carry_flag) ? 1 : 0;
    if (use_segments) {
        r.dos_sregs.es = regs.es;
        r.dos_sregs.ds = regs.ds;
    }
    return r.dos_regs.ax;
}

}  // namespace

std::uint16_t dos_call(run& r) { return call(r, false); }
std::uint16_t dos_call_seg(run& r) { return call(r, true); }

std::uint16_t current_psp(run& r) {
    interrupt_regs regs;
    regs.ax = 0x6200;
    int21(r.machine, regs, false);
    return regs.bx;
}

}  // namespace lapmgr
