// The C runtime of a native program: start-up, standard output, exit.
#include "t1400/programs/native_process.h"

#include <cstdio>
#include <utility>

#include "t1400/dos/dos_vars.h"
#include "t1400/dos/environment.h"
#include "t1400/dos/psp.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

std::string tail_from_psp(const machine& m, segment_t psp) {
    std::string tail;
    const std::uint8_t length = std::min<std::uint8_t>(m.mem.read8(psp, psp::tail), 127);
    for (offset_t i = 0; i < length; ++i)
        tail.push_back(static_cast<char>(m.mem.read8(psp, static_cast<offset_t>(psp::tail + 1 + i))));
    return tail;
}

bool handle_is_device(native_process& p, std::uint16_t handle) {
    cpu_regs r;
    r.ax = 0x4400;
    r.bx = handle;
    native_interrupt(p, 0x21, r);
    return !r.carry_set() && (r.dx & 0x80) != 0;
}

const running_process* process_of(const native_process& p) {
    for (auto it = p.m.processes.rbegin(); it != p.m.processes.rend(); ++it)
        if (it->psp == p.psp) return &*it;
    return nullptr;  // the primary shell, which never ends
}

}  // namespace

void native_interrupt(native_process& p, std::uint8_t vector, cpu_regs& regs) {
    // The frame an INT instruction of the program's code would push: DOS reads its caller's
    // CS:IP there (exec's return address, INT 20h's PSP).
    regs.cs = p.code_segment;
    regs.ip = 0;
    regs.ss = p.data_segment;
    regs.sp = static_cast<offset_t>(p.stack_top - 6);
    p.m.mem.write16(regs.ss, regs.sp, regs.ip);
    p.m.mem.write16(regs.ss, static_cast<offset_t>(regs.sp + 2), regs.cs);
    p.m.mem.write16(regs.ss, static_cast<offset_t>(regs.sp + 4), 0x0202);
    // Only the primary shell's own calls may end in a shell_call_aborted: an Abort answered in a
    // call host code made, or in another program's, is not its to take.
    const bool primary = process_of(p) == nullptr;
    const primary_shell_call shell_call(p.m, primary);
    if (primary) {
        p.m.shell_call_aborted.reset();
        p.m.shell_handler_failed.reset();
        // Keys typed at a terminal come in as they are typed (Ctrl-C among them); piped ones
        // only when DOS waits for a key, so that a flush of the type-ahead loses none of them.
        if (p.m.host.stdin_is_terminal)
            sample_hardware(p.m, false);
        else
            sample_timer(p.m);
        raise_interrupt_requests(p.m, regs);
    }
    const bool finished = raise_interrupt(p.m, vector, regs);
    const running_process* process = process_of(p);
    // DOS aborted the program during the call: a resident handler it ran could not finish, or a
    // critical error was answered Abort.
    if (process && process->ended) throw native_exit{0};
    if (!primary) return;
    if (p.m.shell_handler_failed) shell_handler_failed(vector, *p.m.shell_handler_failed);
    if (!finished) shell_calls_cut_off(p, vector);
    if (const auto how = std::exchange(p.m.shell_call_aborted, std::nullopt)) throw shell_call_aborted{*how};
}

primary_shell_call::primary_shell_call(machine& m, bool primary)
    : m_(m), before_(std::exchange(m.primary_shell_calling, primary)) {}

primary_shell_call::~primary_shell_call() { m_.primary_shell_calling = before_; }

void shell_calls_cut_off(const native_process& p, std::uint8_t vector) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "the DOS prompt cannot go on: a resident handler at %04X:%04X keeps its INT %02Xh calls from "
                  "DOS; 't1400 reset' starts afresh",
                  p.m.mem.read16(0, static_cast<offset_t>(4 * vector + 2)),
                  p.m.mem.read16(0, static_cast<offset_t>(4 * vector)), vector);
    throw shell_cut_off(line);
}

void shell_handler_failed(std::uint8_t vector, const std::string& why) {
    char call[48];
    std::snprintf(call, sizeof call, "a resident handler stopped in its INT %02Xh call", vector);
    throw shell_cut_off("the DOS prompt cannot go on: " + std::string(call) + " (" + why +
                        "); 't1400 reset' starts afresh");
}

void native_flush(native_process& p) {
    std::size_t done = 0;
    while (done < p.stdout_buffer.size()) {
        // Through a bounce buffer at the top of the stack area, as the runtime's own buffer would be.
        const std::size_t chunk = std::min<std::size_t>(p.stdout_buffer.size() - done, 512);
        const auto buffer = static_cast<offset_t>(p.stack_top - 0x400);
        write_text(p.m.mem, p.data_segment, buffer, std::string_view(p.stdout_buffer).substr(done, chunk));
        cpu_regs r;
        r.ax = 0x4000;
        r.bx = 1;
        r.cx = static_cast<std::uint16_t>(chunk);
        r.ds = p.data_segment;
        r.dx = buffer;
        native_interrupt(p, 0x21, r);
        done += chunk;
    }
    p.stdout_buffer.clear();
}

void native_terminate(native_process& p, std::uint8_t code) {
    native_flush(p);
    cpu_regs r;
    r.ax = static_cast<std::uint16_t>(0x4C00 | code);
    r.ds = r.es = p.data_segment;
    native_interrupt(p, 0x21, r);
    throw native_exit{code};
}

void run_native_program(machine& m, const native_program& program, segment_t psp) {
    native_process p{m, program};
    p.psp = psp;
    p.code_segment = static_cast<segment_t>(psp + psp::paragraphs);
    p.data_segment = static_cast<segment_t>(p.code_segment + program.code_paragraphs);
    p.stack_top = program.heap_offset;
    p.heap_begin = program.heap_offset;
    p.heap_end = static_cast<offset_t>(std::min<std::uint32_t>(std::uint32_t{program.data_paragraphs} * 16, 0xFFF0));
    p.path = environment_program_path(m.mem, m.mem.read16(psp, psp::environment));
    p.tail = tail_from_psp(m, psp);
    try {
        // Start-up gives back the memory the program does not need, as a C runtime does.
        cpu_regs shrink;
        shrink.ax = 0x4A00;
        shrink.es = psp;
        shrink.bx = static_cast<std::uint16_t>(psp::paragraphs + program.code_paragraphs + program.data_paragraphs);
        native_interrupt(p, 0x21, shrink);
        if (shrink.carry_set()) native_terminate(p, 1);
        p.stdout_buffered = !handle_is_device(p, 1);
        program.entry(p);
        native_terminate(p, 0);
    } catch (const native_exit&) {
    }
}

}  // namespace t1400
