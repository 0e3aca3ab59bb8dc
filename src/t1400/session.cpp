#include "t1400/session.h"

#include "t1400/dos/arena.h"
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/exec.h"
#include "t1400/dos/files.h"
#include "t1400/dos/handles.h"
#include "t1400/dos/psp.h"
#include "t1400/drives/drive.h"
#include "t1400/formatted.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/programs/command_com.h"
#include "t1400/programs/shell_work_area.h"

namespace t1400 {

namespace {

using namespace shell_work_area;

constexpr std::size_t tail_limit = 126;
static_assert(exec_parameter_block + exec_block::size <= exec_tail);

std::string escaped_quotes(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '"') out.push_back('\\');
        out.push_back(ch);
    }
    return out;
}

std::string tail_word(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t") == std::string::npos) return escaped_quotes(word);
    const std::size_t kept = word.find_last_not_of('\\') + 1;  // 0 when all backslashes
    return "\"" + escaped_quotes(word.substr(0, kept)) + "\"" + word.substr(kept);
}

// The shell's stack holds the frame an INT 21h of its own code would leave.
cpu_regs shell_call(segment_t shell) {
    cpu_regs r;
    r.cs = shell;
    r.ss = shell;
    r.sp = stack_top - 6;
    r.ds = r.es = shell;
    return r;
}

// The first two words of the tail made into the FCBs the program finds at 5Ch and 6Ch, as
// COMMAND.COM makes them with 29h (leading separators skipped), for programs that open or
// test their arguments by FCB.
void parse_tail_fcbs(machine& m, segment_t shell) {
    write_blank_fcb(m.mem, shell, exec_fcb1);
    write_blank_fcb(m.mem, shell, exec_fcb2);
    cpu_regs parse = shell_call(shell);
    parse.si = exec_tail + 1;
    for (const offset_t fcb : {exec_fcb1, exec_fcb2}) {
        parse.ax = 0x2901;
        parse.di = fcb;
        file_functions::parse_file_name(m, parse);
    }
}

void push_frame(machine& m, const cpu_regs& r) {
    m.mem.write16(r.ss, r.sp, layout::shell_stub(0x22));
    m.mem.write16(r.ss, static_cast<offset_t>(r.sp + 2), r.cs);
    m.mem.write16(r.ss, static_cast<offset_t>(r.sp + 4), 0x0202);
}

}  // namespace

std::optional<std::string> build_command_tail(const std::vector<std::string>& words) {
    std::string tail;
    for (const std::string& word : words) tail += " " + tail_word(word);
    if (tail.size() > tail_limit) return std::nullopt;
    return tail;
}

dos_result<std::uint8_t> exec_from_shell(machine& m, const std::string& program_path, const std::string& tail) {
    const segment_t shell = current_psp(m);
    m.mem.write8(shell, exec_tail, static_cast<std::uint8_t>(tail.size()));
    write_text(m.mem, shell, static_cast<offset_t>(exec_tail + 1), tail + "\r");
    write_asciiz(m.mem, shell, exec_path, program_path);
    parse_tail_fcbs(m, shell);
    const linear_t block = to_linear(shell, exec_parameter_block);
    m.mem.write16(block + exec_block::environment, 0);  // a copy of the shell's own
    const auto point = [&](offset_t field, offset_t target) {
        m.mem.write16(block + field, target);
        m.mem.write16(block + field + 2, shell);
    };
    point(exec_block::tail, exec_tail);
    point(exec_block::fcb1, exec_fcb1);
    point(exec_block::fcb2, exec_fcb2);

    cpu_regs r = shell_call(shell);
    push_frame(m, r);
    r.ax = 0x4B00;
    r.dx = exec_path;
    r.bx = exec_parameter_block;
    const std::uint64_t started_before = m.programs_started;
    raise_interrupt(m, 0x21, r);
    if (r.carry_set()) return dos_failure{r.ax};
    // A call that never reached DOS leaves no return code to ask for, through the same hook.
    if (m.programs_started == started_before) return std::uint8_t{0};
    cpu_regs code = shell_call(shell);
    code.ax = 0x4D00;
    raise_interrupt(m, 0x21, code);
    return code.al();
}

namespace {

// A redirection of the host's standard output is one of the shell's own: its handle 1 goes to
// the host's stream while the shell's command runs.
class host_stdout_redirection {
public:
    explicit host_stdout_redirection(machine& m) : m_(m), shell_(current_psp(m)) {
        if (m.host.stdout_is_terminal || m.host.stdout_on_screen) return;
        const auto redirected = open_host_stdout_entry(m, drive_c);
        if (!redirected.ok()) return;  // no free entry: the output stays where it goes
        saved_ = entry_of_handle(m, shell_, 1);
        close_handle(m, shell_, 1);
        set_handle(m, shell_, 1, *redirected);
        redirected_ = true;
    }
    ~host_stdout_redirection() {
        if (m_.host.flush_stdout) m_.host.flush_stdout();  // the command's output before what the host says of it
        if (!redirected_) return;
        close_handle(m_, shell_, 1);
        if (saved_) set_handle(m_, shell_, 1, *saved_);
    }
    host_stdout_redirection(const host_stdout_redirection&) = delete;
    host_stdout_redirection& operator=(const host_stdout_redirection&) = delete;

private:
    machine& m_;
    segment_t shell_;
    std::optional<sft_entry> saved_;
    bool redirected_ = false;
};

}  // namespace

dos_result<std::uint8_t> run_from_shell(machine& m, const std::string& program_path, const std::string& tail) {
    host_stdout_redirection output(m);
    return exec_from_shell(m, program_path, tail);
}

std::string exec_trouble(const machine& m, bool reached_dos) {
    const segment_t segment = m.mem.read16(0, 4 * 0x21 + 2);
    const offset_t offset = m.mem.read16(0, 4 * 0x21);
    if (const auto damaged = arena_damage(m.mem))
        return formatted("the chain of memory blocks is damaged at %04X", *damaged);
    if (!reached_dos && !is_entry_point(0x21, segment, offset))
        return formatted("INT 21h is hooked by a handler at %04X:%04X that did not pass the call on", segment, offset);
    return "";
}

shell_run run_command_from_shell(machine& m, const std::string& word, const std::string& tail) {
    host_stdout_redirection output(m);
    return run_primary_command(m, word, tail);
}

void run_start_up_batch(machine& m) {
    host_stdout_redirection output(m);
    run_autoexec(m);
}

std::uint8_t run_shell_prompt(machine& m) {
    host_stdout_redirection output(m);
    return run_primary_shell(m);
}

}  // namespace t1400
