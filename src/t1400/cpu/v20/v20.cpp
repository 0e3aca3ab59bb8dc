#include "t1400/cpu/v20/v20.h"

#include <array>

#include "t1400/cpu/v20/execute.h"
#include "t1400/cpu/v20/state.h"

namespace t1400::v20 {
namespace {

constexpr std::array<std::uint8_t, 4096> no_trap_pages{};

cpu load(core& co, const bus& b) {
    cpu c{};
    const registers& r = co.regs;
    c.r[ax] = r.ax, c.r[cx] = r.cx, c.r[dx] = r.dx, c.r[bx] = r.bx;
    c.r[sp] = r.sp, c.r[bp] = r.bp, c.r[si] = r.si, c.r[di] = r.di;
    c.s[es] = r.es, c.s[cs] = r.cs, c.s[ss] = r.ss, c.s[ds] = r.ds;
    c.ip = r.ip;
    c.flags = normalized_flags(r.flags);
    c.data_segment = no_override;
    c.ram = b.ram;
    c.plain_write_first = b.plain_write_first;
    c.plain_write_end = b.plain_write_end;
    c.b = &b;
    c.c = &co;
    return c;
}

void store(const cpu& c, core& co) {
    registers& r = co.regs;
    r.ax = c.r[ax], r.cx = c.r[cx], r.dx = c.r[dx], r.bx = c.r[bx];
    r.sp = c.r[sp], r.bp = c.r[bp], r.si = c.r[si], r.di = c.r[di];
    r.es = c.s[es], r.cs = c.s[cs], r.ss = c.s[ss], r.ds = c.s[ds];
    r.ip = c.ip;
    r.flags = c.flags;
}

bool on_trap_page(const cpu& c, const std::uint8_t* traps) { return traps[linear(c.s[cs], c.ip) >> 8] != 0; }

// One instruction on the careful path: the single-step trap after it when TF was set before it,
// unless it loaded SS. The trap ends a HLT: the CPU goes on in the handler.
void execute_single(cpu& c) {
    const bool trap = c.flags & flag::tf;
    --c.left;
    execute(c);
    if (trap && !(c.why & (pending::ss_inhibit | pending::invalid_opcode))) {
        c.interrupt(1);
        c.why &= static_cast<std::uint8_t>(~pending::halted);
    }
}

stop run_from(core& co, const bus& b, std::uint64_t max_instructions, std::uint64_t& executed, bool after_trap) {
    executed = 0;
    if (!after_trap && !co.interrupts_inhibited && (co.regs.flags & flag::in) && co.irq_pending)
        return stop::interrupt_window;
    const std::uint8_t* traps = b.trap_pages ? b.trap_pages : no_trap_pages.data();
    cpu c = load(co, b);
    c.left = max_instructions;
    bool inhibited = co.interrupts_inhibited;
    bool check_trap = !after_trap;
    stop result = stop::budget;
    for (;;) {
        if (c.left == 0) break;
        if (check_trap && on_trap_page(c, traps)) {
            result = stop::trap;
            break;
        }
        const bool was_inhibited = inhibited;
        const bool first_after_trap = !check_trap;
        if (inhibited || (c.flags & flag::tf) || !check_trap) {
            execute_single(c);
        } else {
            execute_until_stop(c, traps);
        }
        check_trap = true;
        c.left += c.held;
        c.held = 0;
        const std::uint8_t why = c.why;
        c.why = 0;
        inhibited = why & pending::ss_inhibit;
        if (why & pending::invalid_opcode) {
            c.ip = c.start_ip;
            ++c.left;
            result = stop::invalid_opcode;
            break;
        }
        if (why & pending::trap_page) {
            result = stop::trap;
            break;
        }
        if (why & pending::halted) {
            result = stop::halted;
            break;
        }
        if (why & pending::interrupt_flag) {
            result = stop::interrupt_flag;
            break;
        }
        // An IRQ may have come with a callback, or have waited out the instruction after MOV SS
        // or the one after a trap.
        if (!inhibited && ((why & pending::irq_check) || was_inhibited || first_after_trap) && (c.flags & flag::in) &&
            co.irq_pending) {
            result = stop::interrupt_window;
            break;
        }
    }
    co.interrupts_inhibited = inhibited;
    store(c, co);
    executed = max_instructions - c.left;
    return result;
}

}  // namespace

stop run(core& c, const bus& b, std::uint64_t max_instructions, std::uint64_t& executed) {
    return run_from(c, b, max_instructions, executed, false);
}

stop run_after_trap(core& c, const bus& b, std::uint64_t max_instructions, std::uint64_t& executed) {
    return run_from(c, b, max_instructions, executed, true);
}

void interrupt(core& co, const bus& b, std::uint8_t vector) {
    cpu c = load(co, b);
    c.interrupt(vector);
    co.interrupts_inhibited = false;
    store(c, co);
}

}  // namespace t1400::v20
