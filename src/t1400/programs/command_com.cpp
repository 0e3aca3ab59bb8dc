#include "t1400/programs/command_com.h"

#include "t1400/dos/dos_vars.h"
#include "t1400/dos/psp.h"
#include "t1400/drives/directory.h"
#include "t1400/machine.h"
#include "t1400/programs/command/batch.h"
#include "t1400/programs/command/run.h"
#include "t1400/programs/command/shell.h"
#include "t1400/programs/native_process.h"
#include "t1400/programs/shell_work_area.h"
#include "t1400/session.h"

namespace t1400 {

namespace {

void child_shell(native_process& p) {
    command::shell s{p};
    command::shell_loop(s);
}

// 4 KB of code; its work area lives at PSP:0400h-0DFFh, inside that code's paragraphs.
const native_program command_program{"COMMAND", false, 0x0100, 0x0040, 0x0200, child_shell};

// The primary shell's process: the one whose PSP is the current one when the host runs it.
native_process primary_process(machine& m) {
    native_process p{m, command_program};
    p.psp = current_psp(m);
    p.code_segment = static_cast<segment_t>(p.psp + psp::paragraphs);
    p.data_segment = p.psp;
    p.stack_top = shell_work_area::stack_top;
    return p;
}

void finish_batches(command::shell& s) {
    while (!s.batches.empty() && !s.done) command::run_batch_line(s);
}

}  // namespace

const native_program& command_com_program() { return command_program; }

std::uint8_t run_primary_shell(machine& m) {
    native_process p = primary_process(m);
    command::shell s{p};
    command::shell_loop(s);
    return s.errorlevel;
}

shell_run run_primary_command(machine& m, const std::string& word, const std::string& tail) {
    native_process p = primary_process(m);
    command::shell s{p};
    shell_run result;
    std::optional<std::string> path;
    try {
        path = command::find_program(s, word);
    } catch (const shell_call_aborted&) {
        return result;  // the search met a critical error answered Abort
    }
    if (!path) return result;
    result.found = true;
    if (path->ends_with(".BAT")) {
        command::run_program_file(s, *path, word, tail, false);
        finish_batches(s);
        result.started = result.batch = true;
        result.code = s.errorlevel;
        return result;
    }
    const auto code = exec_from_shell(m, *path, tail);
    result.started = code.ok();
    if (code.ok())
        result.code = *code;
    else
        result.error = code.error();
    return result;
}

void run_autoexec(machine& m) {
    native_process p = primary_process(m);
    command::shell s{p};
    const std::string autoexec = "C:\\AUTOEXEC.BAT";
    if (!command::exists(s, autoexec, attribute::read_only | attribute::hidden | attribute::system)) return;
    command::run_program_file(s, autoexec, autoexec, "", false);
    finish_batches(s);
}

}  // namespace t1400
