#include "t1400/programs/command/run.h"

#include <array>
#include <functional>
#include <vector>

#include "t1400/dos/errors.h"
#include "t1400/drives/directory.h"
#include "t1400/machine.h"
#include "t1400/programs/command/batch.h"
#include "t1400/programs/command/command_line.h"
#include "t1400/programs/command/environment_commands.h"
#include "t1400/programs/command/file_commands.h"
#include "t1400/programs/command/system_commands.h"
#include "t1400/session.h"

namespace t1400::command {

namespace {

// An internal command: its words, and what it does with the text after its word.
struct internal_command {
    std::array<const char*, 2> words;
    void (*run)(shell& s, const std::string& rest);
};

const std::array internal_commands{
    internal_command{{"DIR"}, [](shell& s, const std::string& r) { command_dir(s, r); }},
    internal_command{{"CD", "CHDIR"}, [](shell& s, const std::string& r) { command_cd(s, r); }},
    internal_command{{"MD", "MKDIR"}, [](shell& s, const std::string& r) { command_md(s, r); }},
    internal_command{{"RD", "RMDIR"}, [](shell& s, const std::string& r) { command_rd(s, r); }},
    internal_command{{"COPY"}, [](shell& s, const std::string& r) { command_copy(s, r); }},
    internal_command{{"DEL", "ERASE"}, [](shell& s, const std::string& r) { command_del(s, r); }},
    internal_command{{"REN", "RENAME"}, [](shell& s, const std::string& r) { command_ren(s, r); }},
    internal_command{{"TYPE"}, [](shell& s, const std::string& r) { command_type(s, r); }},
    internal_command{{"VOL"}, [](shell& s, const std::string& r) { command_vol(s, r); }},
    internal_command{{"SET"}, [](shell& s, const std::string& r) { command_set(s, trim(r)); }},
    internal_command{{"PATH"}, [](shell& s, const std::string& r) { command_path(s, trim(r)); }},
    internal_command{{"PROMPT"}, [](shell& s, const std::string& r) { command_prompt(s, trim(r)); }},
    internal_command{{"VER"}, [](shell& s, const std::string&) { command_ver(s); }},
    internal_command{{"CLS"}, [](shell& s, const std::string&) { command_cls(s); }},
    internal_command{{"DATE"}, [](shell& s, const std::string& r) { command_date(s, r); }},
    internal_command{{"TIME"}, [](shell& s, const std::string& r) { command_time(s, r); }},
    internal_command{{"BREAK"}, [](shell& s, const std::string& r) { command_break(s, r); }},
    internal_command{{"VERIFY"}, [](shell& s, const std::string& r) { command_verify(s, r); }},
    internal_command{{"ECHO"}, [](shell& s, const std::string& r) { command_echo(s, r); }},
    internal_command{{"REM"}, [](shell&, const std::string&) {}},
    internal_command{{"PAUSE"}, [](shell& s, const std::string&) { command_pause(s); }},
    internal_command{{"GOTO"}, [](shell& s, const std::string& r) { command_goto(s, r); }},
    internal_command{{"SHIFT"}, [](shell& s, const std::string&) { command_shift(s); }},
    internal_command{{"IF"}, [](shell& s, const std::string& r) { command_if(s, r); }},
    internal_command{{"FOR"}, [](shell& s, const std::string& r) { command_for(s, r); }},
    internal_command{{"CALL"}, [](shell& s, const std::string& r) { command_call(s, r); }},
    internal_command{{"EXIT"}, [](shell& s, const std::string&) { s.done = true; }},
};

const internal_command* internal_named(const std::string& word) {
    for (const internal_command& command : internal_commands)
        for (const char* name : command.words)
            if (name != nullptr && word == name) return &command;
    return nullptr;
}

// Characters that end a command word; an internal command's word also ends at '.', '\' and
// '/' ("CD..", "CD\", "DIR/W", "ECHO.").
bool ends_a_word(char ch) {
    return ch == ' ' || ch == '\t' || ch == '/' || ch == '=' || ch == ',' || ch == ';' || ch == '+' || ch == '[' ||
           ch == ']' || ch == '"';
}

bool is_drive_change(const std::string& word) {
    return word.size() == 2 && word[1] == ':' && word[0] >= 'A' && word[0] <= 'Z';
}

void change_drive(shell& s, char letter) {
    cpu_regs r = call(s, 0x0E00);
    r.set_dl(static_cast<std::uint8_t>(letter - 'A'));
    dos(s, r);
    if (current_drive(s) != letter) say(s, "Invalid drive specification\r\n");
}

// A handle of the shell pointed elsewhere for one command, as 45h and 46h do it, and where it
// pointed before.
struct moved_handle {
    std::uint16_t handle = 0;
    std::uint16_t saved = 0;
};

void move_handle(shell& s, std::uint16_t handle, std::uint16_t target, std::vector<moved_handle>& moved) {
    cpu_regs keep = call(s, 0x4500);
    keep.bx = handle;
    dos(s, keep);
    if (keep.carry_set()) return;
    moved.push_back({handle, keep.ax});
    cpu_regs point = call(s, 0x4600);
    point.bx = target;
    point.cx = handle;
    dos(s, point);
}

void put_back(shell& s, const moved_handle& m) {
    cpu_regs back = call(s, 0x4600);
    back.bx = m.saved;
    back.cx = m.handle;
    dos(s, back);
    close_file(s, m.saved);
}

// The handles as they were, the last moved first. While an exception ends the command, a call
// that fails on the way is let go: the exception in flight says what happened.
void put_back_all(shell& s, std::vector<moved_handle>& moved, bool unwinding) {
    for (; !moved.empty(); moved.pop_back()) {
        if (!unwinding) {
            put_back(s, moved.back());
            continue;
        }
        try {
            put_back(s, moved.back());
        } catch (...) {
        }
    }
}

std::optional<std::uint16_t> open_output(shell& s, const std::string& path, bool append) {
    if (append) {
        if (const auto handle = open_file(s, path, 1)) {
            cpu_regs end = call(s, 0x4202);
            end.bx = *handle;
            end.cx = end.dx = 0;
            dos(s, end);
            return handle;
        }
    }
    return create_file(s, path);
}

// The stage's redirections made; false, after the shell's message, when one could not be.
bool redirect_stage(shell& s, const stage& st, const std::string& in, const std::string& out,
                    std::vector<moved_handle>& moved) {
    if (!in.empty()) {
        const auto handle = open_file(s, in, 0);
        if (!handle) {
            say(s, "File not found\r\n");
            return false;
        }
        move_handle(s, 0, *handle, moved);
        close_file(s, *handle);
    }
    if (!out.empty()) {
        const auto handle = open_output(s, out, st.output.empty() ? false : st.append);
        if (!handle) {
            say(s, st.output.empty() ? "Intermediate file error during pipe\r\n" : "File creation error\r\n");
            return false;
        }
        move_handle(s, 1, *handle, moved);
        close_file(s, *handle);
    }
    return true;
}

// One stage with its own redirections, on top of the pipe's; false when they could not be made.
// They are undone however the stage ends: a command DOS aborted leaves the shell's handles as
// they were.
bool run_stage(shell& s, const stage& st, const std::string& pipe_in, const std::string& pipe_out) {
    const std::string in = st.input.empty() ? pipe_in : st.input;
    const std::string out = st.output.empty() ? pipe_out : st.output;
    std::vector<moved_handle> moved;
    bool ready = false;
    try {
        ready = redirect_stage(s, st, in, out, moved);
        if (ready) run_command(s, st.text);
    } catch (...) {
        put_back_all(s, moved, true);
        throw;
    }
    put_back_all(s, moved, false);
    return ready;
}

void delete_file(shell& s, const std::string& path) {
    cpu_regs r = call_with_path(s, 0x4100, path);
    dos(s, r);
}

void run_program(shell& s, const std::string& path, const std::string& tail) {
    const auto code = exec_from_shell(s.p.m, path, tail);
    if (code.ok()) {
        s.errorlevel = *code;
        if (s.p.m.last_ending.type == exit_type::control_c && !s.batches.empty()) ask_to_end_batches(s);
        return;
    }
    switch (code.error()) {
        case dos_error::not_enough_memory:
            return say(s, "Program too big to fit in memory\r\n");
        case dos_error::bad_format:
            return say(s, "Error in EXE file\r\n");
        default:
            return say(s, "Bad command or file name\r\n");
    }
}

}  // namespace

std::optional<std::string> find_program(shell& s, const std::string& word) {
    const std::string directory = directory_part(word);
    const std::string name = upper(word.substr(directory.size()));
    if (name.empty() || name.find_first_of("*?") != std::string::npos) return std::nullopt;
    const auto dot = name.find('.');
    const std::string base = name.substr(0, dot);
    std::vector<std::string> candidates{base + ".COM", base + ".EXE", base + ".BAT"};
    if (dot != std::string::npos) {
        const std::string extension = name.substr(dot);
        std::erase_if(candidates, [&](const std::string& c) { return c != base + extension; });
    }
    std::vector<std::string> directories{directory};
    if (directory.empty()) {
        const std::string path = variable(s, "PATH");
        for (std::size_t at = 0; at < path.size();) {
            const auto end = std::min(path.find(';', at), path.size());
            const std::string element = trim(path.substr(at, end - at));
            if (!element.empty()) directories.push_back(element.back() == '\\' ? element : element + "\\");
            at = end + 1;
        }
    }
    for (const std::string& place : directories)
        for (const std::string& candidate : candidates)
            if (exists(s, place + candidate, attribute::read_only | attribute::hidden | attribute::system)) {
                if (!place.empty()) return upper(place + candidate);
                const std::string here = current_directory(s);
                return here + (here.back() == '\\' ? "" : "\\") + candidate;
            }
    return std::nullopt;
}

void run_program_file(shell& s, const std::string& path, const std::string& word, const std::string& tail,
                      bool called) {
    if (path.size() > 4 && path.substr(path.size() - 4) == ".BAT") return start_batch(s, path, word, tail, called);
    run_program(s, path, tail);
}

void run_command(shell& s, const std::string& text, bool called) {
    std::string line = text;
    line.erase(0, std::min(line.find_first_not_of(" \t"), line.size()));
    if (line.empty()) return;
    std::size_t end = 0;
    while (end < line.size() && !ends_a_word(line[end])) ++end;
    const std::string word = line.substr(0, end);
    const std::string rest = line.substr(end);
    const std::string command = upper(word);
    if (is_drive_change(command)) return change_drive(s, command[0]);
    if (const internal_command* internal = internal_named(command)) return internal->run(s, rest);
    // "CD..", "CD\DOS", "ECHO.": an internal command's word ended by '.' or '\'.
    if (const auto stop = command.find_first_of(".\\"); stop != std::string::npos && stop > 0)
        if (const internal_command* internal = internal_named(command.substr(0, stop)))
            return internal->run(s, line.substr(stop));
    const std::optional<std::string> program = find_program(s, word);
    if (!program) return say(s, "Bad command or file name\r\n");
    run_program_file(s, *program, word, rest, called);
}

namespace {

void run_pipeline(shell& s, const std::string& line) {
    const std::vector<stage> stages = parse_pipeline(line);
    if (stages.size() == 1) {
        run_stage(s, stages.front(), "", "");
        return;
    }
    // DOS 3.30's pipe: each stage's output into a file in the current drive's root, read by the next.
    const std::string root = std::string(1, current_drive(s)) + ":\\";
    const std::array<std::string, 2> pipe_files{root + "%PIPE1.$$$", root + "%PIPE2.$$$"};
    for (std::size_t i = 0; i < stages.size() && !s.done; ++i) {
        const std::string in = i == 0 ? "" : pipe_files[(i - 1) % 2];
        const std::string out = i + 1 == stages.size() ? "" : pipe_files[i % 2];
        const bool ran = run_stage(s, stages[i], in, out);
        if (!in.empty()) delete_file(s, in);
        if (!ran) break;
    }
}

}  // namespace

void run_line(shell& s, const std::string& line) {
    try {
        run_pipeline(s, line);
    } catch (const shell_call_aborted& aborted) {
        // A critical error answered Abort, or Ctrl-C, ends the command; the shell goes on at its
        // prompt.
        settle_aborted_call(s, aborted);
    }
}

void shell_loop(shell& s) {
    bool first = true;
    while (!s.done) {
        if (!s.batches.empty()) {
            run_batch_line(s);
            continue;
        }
        try {
            if (s.echo) say(s, (first ? "" : "\r\n") + prompt_text(s));
        } catch (const shell_call_aborted&) {
            first = false;
            continue;  // Ctrl-C typed while the prompt was written: the prompt is written again
        }
        first = false;
        const std::optional<std::string> line = read_line(s);
        if (!line) break;
        run_line(s, *line);
    }
}

}  // namespace t1400::command
