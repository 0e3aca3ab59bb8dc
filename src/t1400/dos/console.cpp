// Handle I/O (3Eh 3Fh 40h 44h 45h 46h) and the character functions of the console.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "t1400/bios/hardware_interrupts.h"
#include "t1400/bios/keyboard.h"
#include "t1400/cpu/cpu.h"
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/files.h"
#include "t1400/dos/functions.h"
#include "t1400/dos/handles.h"
#include "t1400/dos/port_devices.h"

namespace t1400 {

namespace {

constexpr std::uint8_t end_of_file = 0x1A;
constexpr std::uint16_t end_of_input_key = 0x0000;  // what the BIOS keyboard gives once its input has ended
constexpr std::uint8_t bell = 0x07;
constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t tab = 0x09;
constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t delete_character = 0x7F;
constexpr std::size_t console_line_capacity = 127;  // DOS's 128-byte line buffer for reads of CON, less the CR
constexpr offset_t bda_keyboard_head = 0x1A;
constexpr offset_t bda_keyboard_tail = 0x1C;
using layout::dos_character_buffer;
using layout::dos_output_column;

constexpr std::uint8_t control_c = 0x03;

// Ctrl-Break as the BIOS reported it (bit 7 of 0040:0071), taken.
bool take_ctrl_break(machine& m) {
    const std::uint8_t flag = m.mem.read8(layout::bios_data_segment, layout::bda_break_flag);
    if ((flag & layout::bda_break_seen) == 0) return false;
    m.mem.write8(layout::bios_data_segment, layout::bda_break_flag, flag & ~layout::bda_break_seen);
    return true;
}

bool key_waiting(machine& m) {
    cpu_regs regs;
    regs.ax = 0x0100;
    raise_interrupt(m, 0x16, regs);
    return (regs.flags & cpu_regs::zero) == 0;
}

// One key from the BIOS, through INT 16h so a resident keyboard hook sees it; none at the end of
// the input (key 0000h); the key 0000h of Ctrl-Break comes as Ctrl-C. While no key is there DOS
// makes its idle call, INT 28h, for resident programs that use DOS while it waits, and lets the
// machine sleep until a key or a tick comes.
// A key 0000h while the input goes on is that of a Ctrl-Break already broken into: skipped,
// once; a second in a row (a resident INT 16h hook answering 0000h for ever) ends the input.
std::optional<std::uint16_t> read_key(machine& m) {
    for (bool skipped = false;; skipped = true) {
        // A resident handler that cut the primary shell off ends the wait: its calls go no further.
        while (!key_waiting(m) && !host_interrupt_pending() && !m.shell_handler_failed) {
            cpu_regs idle;
            raise_interrupt(m, 0x28, idle);
            sample_hardware(m, true);
            raise_interrupt_requests(m, idle);
        }
        if (m.shell_handler_failed) return std::nullopt;  // met while waiting: no key is to be read
        cpu_regs regs;
        regs.ax = 0x0000;
        raise_interrupt(m, 0x16, regs);
        if (regs.ax != end_of_input_key) return regs.ax;
        if (take_ctrl_break(m)) return control_c;
        if (keyboard_input_ended(m) || host_interrupt_pending() || m.shell_handler_failed || skipped)
            return std::nullopt;
    }
}

// Standard input as the character functions and 0Ah read it: the keyboard while handle 0 is the
// console, else what it was redirected to, a byte at a time: a file's, none at its end; none
// from another device.
std::optional<std::uint16_t> standard_input_key(machine& m) {
    const auto entry = entry_of_handle(m, current_psp(m), 0);
    if (!entry || entry->kind == open_kind::console) return read_key(m);
    if (entry->kind != open_kind::file) return std::nullopt;
    const linear_t byte = to_linear(layout::dos_data_segment, dos_character_buffer);
    const auto got = read_entry(m, *entry, byte, 1);
    if (!got.ok() || *got == 0) return std::nullopt;
    return m.mem.read8(byte);
}

// What 0Bh and 06h see waiting: a key, or a byte the file has left.
bool standard_input_ready(machine& m) {
    const auto entry = entry_of_handle(m, current_psp(m), 0);
    if (!entry || entry->kind == open_kind::console) return key_waiting(m);
    return entry->kind == open_kind::file && !entry_at_end(m, *entry);
}

using key_source = std::optional<std::uint16_t> (*)(machine&);

// The CON device's output: the screen.
void to_screen(machine& m, std::uint8_t ch) { console_write(m, &ch, 1); }

// Where characters go: the CON device, or standard output, wherever handle 1 goes.
using console_output = std::function<void(machine&, std::uint8_t)>;

// DOS's cooked output: a TAB becomes blanks up to the next multiple of 8 of DOS's own column
// count, which other printable characters advance, CR resets and Backspace takes back. One
// count serves every output that goes through here, as in DOS. Each character costs the
// program at least an instruction, as DOS's code does on the laptop: a program printing 64 KB
// with each call of 09h, for ever, stops within its budget.
template <typename Raw_output>
void cooked_output(machine& m, std::uint8_t ch, const Raw_output& raw) {
    cpu_count_instructions(m, 1);
    auto column = m.mem.read8(layout::dos_data_segment, dos_output_column);
    if (ch == tab) {
        do {
            raw(m, ' ');
            ++column;
        } while (column % 8 != 0);
    } else {
        if (ch == '\r')
            column = 0;
        else if (ch == backspace)
            --column;
        else if (ch >= ' ' && ch != delete_character)
            ++column;
        raw(m, ch);
    }
    m.mem.write8(layout::dos_data_segment, dos_output_column, column);
}

void to_console(machine& m, std::uint8_t ch) { cooked_output(m, ch, to_screen); }

void to_standard_output(machine& m, const cpu_regs& call, std::uint8_t ch);

// DOS's Ctrl-C handling is for programs, and for the primary shell's own work (TYPE, DIR, a batch
// file's lines), which its INT 23h handler ends; LAPMGR and host code check for no break.
bool program_running(const machine& m) { return !m.processes.empty() && !m.processes.back().native; }
bool primary_shell_running(const machine& m) { return m.processes.empty(); }
bool breaks_checked(const machine& m) { return program_running(m) || primary_shell_running(m); }

// What DOS does once it has seen Ctrl-C: INT 23h, whose default handler (the shell's) gives
// carry set, and the program is aborted as DOS aborts one on Ctrl-C (the primary shell leaves
// its command for the prompt). A handler that returns with carry clear lets the program go on.
// Gives whether the program was aborted.
bool raise_break(machine& m) {
    cpu_regs handler;
    raise_interrupt(m, 0x23, handler);
    if (!handler.carry_set()) return false;
    terminate_process(m, current_psp(m), exit_type::control_c, 0);
    return true;
}

// Outside DOS no check of DOS's would see Ctrl-Break before the program's next call, if any:
// DOS breaks in at once. Inside a call DOS's own check takes it, as the primary shell's does.
void break_outside_dos(machine& m, const cpu_regs& regs) {
    if (!program_running(m) || !cpu_running(m) || in_dos(m) != 0 || !take_ctrl_break(m)) return;
    for (const std::uint8_t ch : {std::uint8_t{'^'}, std::uint8_t{'C'}, std::uint8_t{'\r'}, std::uint8_t{'\n'}})
        to_standard_output(m, regs, ch);
    raise_break(m);
}

// The check DOS makes in its character functions and its cooked output to CON: Ctrl-Break
// seen, or Ctrl-C first in the keyboard buffer (taken); then ^C and a new line, and INT 23h.
// Gives whether the program was aborted.
bool check_break(machine& m, const cpu_regs& call) {
    if (!breaks_checked(m)) return false;
    const bool broken = take_ctrl_break(m);
    // What the keyboard has brought in so far; keys still on the host come with its interrupts.
    const auto waiting = key_in_buffer(m);
    // Ctrl-C typed, or the key 0000h Ctrl-Break left in the buffer: taken.
    const bool seen = broken || (waiting && (*waiting & 0xFF) == control_c);
    if (seen && waiting && ((*waiting & 0xFF) == control_c || *waiting == 0)) read_key(m);
    if (!seen) return false;
    for (const std::uint8_t ch : {std::uint8_t{'^'}, std::uint8_t{'C'}, std::uint8_t{'\r'}, std::uint8_t{'\n'}})
        to_standard_output(m, call, ch);
    return raise_break(m);
}

}  // namespace

dos_result<std::uint16_t> write_to_entry(machine& m, const cpu_regs& call, const sft_entry& entry, linear_t buffer,
                                         std::uint16_t count) {
    switch (entry.kind) {
        case open_kind::console: {
            // A cooked write to CON ends at a ^Z, which is not written, and is where Ctrl-C stops
            // a program (or the primary shell's command) that only writes.
            if (entry_device_info(m, entry) & device_info::raw) {
                std::uint16_t written = 0;
                for (; written < count && !cpu_run_stopping(m); ++written) to_screen(m, m.mem.read8(buffer + written));
                return written;
            }
            if (check_break(m, call)) return std::uint16_t{0};
            std::uint16_t written = 0;
            for (; written < count && !cpu_run_stopping(m); ++written) {
                const std::uint8_t ch = m.mem.read8(buffer + written);
                if (ch == end_of_file) break;
                to_console(m, ch);
            }
            return written;
        }
        case open_kind::null_device:
            return count;
        case open_kind::auxiliary:
            return write_to_port(m, call, port_device::auxiliary, buffer, count);
        case open_kind::printer:
            return write_to_port(m, call, port_device::printer, buffer, count);
        case open_kind::host_stdout: {
            std::string bytes(count, '\0');
            for (std::uint16_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(m.mem.read8(buffer + i));
            if (m.host.write_stdout) m.host.write_stdout(bytes);
            return count;
        }
        case open_kind::file:
            return write_entry(m, entry, buffer, count);
    }
    return count;
}

void character_to_handle(machine& m, const cpu_regs& call, std::uint16_t handle, std::uint8_t ch) {
    const auto entry = entry_of_handle(m, current_psp(m), handle);
    if (!entry) return;
    if (entry->kind == open_kind::console) return to_screen(m, ch);
    m.mem.write8(layout::dos_data_segment, dos_character_buffer, ch);
    // The character functions have no error to give: a failed write is lost, as in DOS.
    static_cast<void>(write_to_entry(m, call, *entry, to_linear(layout::dos_data_segment, dos_character_buffer), 1));
}

namespace {

// The character functions and their echo write to standard output; only a read of CON echoes on
// CON itself. A critical error on the way puts the registers of the INT 21h call `call` on the
// handler's stack, as for any call.
void to_standard_output(machine& m, const cpu_regs& call, std::uint8_t ch) {
    cooked_output(m, ch, [&call](machine& on, std::uint8_t raw) { character_to_handle(on, call, 1, raw); });
}

console_output standard_output(const cpu_regs& call) {
    return [&call](machine& on, std::uint8_t ch) { to_standard_output(on, call, ch); };
}

struct console_line {
    std::string text;        // without the CR
    bool entered = false;    // ended by Enter (or cancelled), not by the end of the input
    bool cancelled = false;  // by Ctrl-C
};

// Control characters echo as ^ and a letter, but TAB and the glyphs of ^T and ^U themselves.
bool echoed_with_caret(std::uint8_t ch) { return ch < ' ' && ch != tab && ch != 0x14 && ch != 0x15; }

void echo_typed(machine& m, std::uint8_t ch, const console_output& echo) {
    if (echoed_with_caret(ch)) {
        echo(m, '^');
        echo(m, static_cast<std::uint8_t>(ch | 0x40));
    } else {
        echo(m, ch);
    }
}

// The column after `text` echoed from `start`.
unsigned echoed_end(unsigned start, const std::string& text) {
    unsigned column = start;
    for (const char c : text) {
        const auto ch = static_cast<std::uint8_t>(c);
        column += ch == tab ? 8 - column % 8 : echoed_with_caret(ch) ? 2 : 1;
    }
    return column;
}

// Takes the last character off the line and off the screen (as many columns as it took).
void erase_last(machine& m, unsigned start, std::string& text, const console_output& echo) {
    if (text.empty()) return;
    const unsigned before = echoed_end(start, text);
    text.pop_back();
    for (unsigned column = echoed_end(start, text); column < before; ++column) {
        echo(m, backspace);
        echo(m, ' ');
        echo(m, backspace);
    }
}

constexpr std::size_t console_lines_kept = 32;

// The keys without a character that edit a line: DOS 3.30's template keys, and Up and Down,
// which recall the lines entered before (beyond DOS 3.30, as users expect of a prompt).
constexpr std::uint8_t f1_scan = 0x3B, f2_scan = 0x3C, f3_scan = 0x3D, f4_scan = 0x3E, f5_scan = 0x3F, up_scan = 0x48,
                       left_scan = 0x4B, right_scan = 0x4D, down_scan = 0x50, insert_scan = 0x52, delete_scan = 0x53;

struct line_editor {
    machine& m;
    key_source next_key;
    console_output echo;
    unsigned start;  // the column the line began in
    std::size_t capacity;
    console_line line{};
    std::string template_line{};  // the line entered last, or the one F5 made the template
    std::size_t in_template = 0;  // where typing stands in the template
    std::size_t recalled = 0;     // the entered line Up and Down have reached; past the last: none
    bool inserting = false;       // Ins: typed characters do not use up the template

    bool type(std::uint8_t ch, bool from_template = false) {
        if (line.text.size() >= capacity) return false;
        line.text.push_back(static_cast<char>(ch));
        echo_typed(m, ch, echo);
        if (from_template || !inserting) ++in_template;
        return true;
    }
    // F1 and Right copy one character of the template, F3 the rest of it, F2 up to the next
    // place of the character typed after it.
    void copy_template(std::size_t end) {
        end = std::min(end, template_line.size());
        while (in_template < end && type(static_cast<std::uint8_t>(template_line[in_template]), true)) {
        }
    }
    // Where the character after F2 or F4 comes next in the template, past the one typing stands at.
    std::optional<std::size_t> next_in_template() {
        const auto key = next_key(m);
        if (!key || (*key & 0xFF) == 0) return std::nullopt;
        const std::size_t at = template_line.find(static_cast<char>(*key & 0xFF), in_template + 1);
        if (at == std::string::npos) return std::nullopt;
        return at;
    }
    // Esc ends the line with "\", F5 with "@" and makes it the template; the next line starts
    // below, in the column this one started in.
    void start_again(std::uint8_t mark) {
        for (const std::uint8_t each : {mark, std::uint8_t{'\r'}, std::uint8_t{'\n'}}) echo(m, each);
        for (unsigned column = 0; column < start; ++column) echo(m, ' ');
        line.text.clear();
        in_template = 0;
        inserting = false;
    }
    void erase() {
        if (line.text.empty()) return;
        erase_last(m, start, line.text, echo);
        if (in_template > 0) --in_template;
    }
    void recall(std::size_t which) {
        recalled = which;
        while (!line.text.empty()) erase_last(m, start, line.text, echo);
        const std::string text = which < m.console_lines.size() ? m.console_lines[which] : std::string();
        for (const char ch : text) type(static_cast<std::uint8_t>(ch));
    }
    void edit(std::uint8_t scan) {
        switch (scan) {
            case f1_scan:
            case right_scan:
                return copy_template(in_template + 1);
            case f2_scan:
                if (const auto at = next_in_template()) copy_template(*at);
                return;
            case f3_scan:
                return copy_template(template_line.size());
            case f4_scan:
                if (const auto at = next_in_template()) in_template = *at;
                return;
            case f5_scan:
                template_line = line.text;
                return start_again('@');
            case insert_scan:
                inserting = !inserting;
                return;
            case left_scan:
                return erase();
            case delete_scan:
                ++in_template;  // skips a character of the template
                return;
            case up_scan:
                if (recalled > 0) recall(recalled - 1);
                return;
            case down_scan:
                if (recalled < m.console_lines.size()) recall(recalled + 1);
                return;
            default:
                return;
        }
    }
};

void keep_entered_line(machine& m, const std::string& text) {
    if (text.empty()) return;
    m.console_lines.push_back(text);
    if (m.console_lines.size() > console_lines_kept) m.console_lines.erase(m.console_lines.begin());
}

// A line as DOS edits it for 0Ah and for a read of CON, echoed through `echo`: Backspace, DEL
// and Left erase the last character, Esc cancels the line ("\", a new line, blanks to the column
// it started in), F1, Right, F2 and F3 copy from the template (the caller's, else the line entered last), Del and F4
// skip characters of it, F5 makes the line the template ("@") and starts it again, Ins lets
// typing insert before the template's rest, Up and Down recall earlier lines; a character beyond `capacity` rings the
// bell instead, a typed LF only moves to a new line, Enter ends the line and echoes its CR only.
// The end of the input ends the line as it stands. `given` is the caller's template, if any.
console_line edit_line(machine& m, key_source next_key, std::size_t capacity, const console_output& echo,
                       const std::optional<std::string>& given = std::nullopt) {
    line_editor editor{m, next_key, echo, m.mem.read8(layout::dos_data_segment, dos_output_column), capacity};
    if (given)
        editor.template_line = *given;
    else if (!m.console_lines.empty())
        editor.template_line = m.console_lines.back();
    editor.recalled = m.console_lines.size();
    console_line& line = editor.line;
    bool line_starts = true;
    for (;;) {
        const auto key = next_key(m);
        if (!key) return line;
        const auto ch = static_cast<std::uint8_t>(*key);
        const bool first = std::exchange(line_starts, false);
        if (ch == 0) {
            editor.edit(static_cast<std::uint8_t>(*key >> 8));
            continue;
        }
        if (ch == control_c) {
            // ^C ends the line as Enter would, empty; a program gets INT 23h.
            for (const std::uint8_t each : {std::uint8_t{'^'}, std::uint8_t{'C'}, std::uint8_t{'\r'}}) echo(m, each);
            if (program_running(m)) raise_break(m);
            return console_line{{}, true, true};
        }
        if (ch == '\n') {  // a new line on the screen only; a first LF is dropped, as after a CR
            if (!first) {
                echo(m, '\r');
                echo(m, '\n');
            }
            continue;
        }
        if (ch == '\r') {
            echo(m, '\r');
            line.entered = true;
            keep_entered_line(m, line.text);
            return line;
        }
        if (ch == backspace || ch == delete_character) {
            editor.erase();
        } else if (ch == escape) {
            editor.start_again('\\');
            line_starts = true;
        } else if (!editor.type(ch)) {
            echo(m, bell);
        }
    }
}

// A read of CON hands out a line in pieces. The LF that follows the line's CR echoes when the
// reader takes it; a line that starts with ^Z is the end of the file.
std::uint16_t console_read(machine& m, linear_t buffer, std::uint16_t count) {
    if (count == 0) return 0;
    std::string& rest = m.console_pending_input;
    if (rest.empty()) {
        const console_line line = edit_line(m, read_key, console_line_capacity, to_console);
        if (!line.text.empty() && line.text.front() == static_cast<char>(end_of_file)) {
            to_console(m, '\n');
            return 0;
        }
        rest = line.entered ? line.text + "\r\n" : line.text;
    }
    const std::size_t n = std::min<std::size_t>(count, rest.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ch = static_cast<std::uint8_t>(rest[i]);
        m.mem.write8(buffer + static_cast<linear_t>(i), ch);
        if (ch == '\n') to_console(m, ch);
    }
    rest.erase(0, n);
    return static_cast<std::uint16_t>(n);
}

void handle_read(machine& m, cpu_regs& r) {
    const auto entry = entry_of_handle(m, current_psp(m), r.bx);
    if (!entry) return fail(r, dos_error::invalid_handle);
    const linear_t buffer = to_linear(r.ds, r.dx);
    dos_result<std::uint16_t> result = std::uint16_t{0};
    switch (entry->kind) {
        case open_kind::console:
            result = console_read(m, buffer, r.cx);
            break;
        case open_kind::null_device:
        case open_kind::auxiliary:
        case open_kind::printer:
            break;
        case open_kind::host_stdout:
            return fail(r, dos_error::access_denied);
        case open_kind::file:
            result = read_entry(m, *entry, buffer, r.cx);
            break;
    }
    if (!result.ok()) return fail(r, result.error());
    r.ax = *result;
    succeed(r);
}

void handle_write(machine& m, cpu_regs& r) {
    const auto entry = entry_of_handle(m, current_psp(m), r.bx);
    if (!entry) return fail(r, dos_error::invalid_handle);
    const auto result = writing_file_data(m, r, *entry, r.cx,
                                          [&] { return write_to_entry(m, r, *entry, to_linear(r.ds, r.dx), r.cx); });
    if (!result.ok()) return fail(r, result.error());
    r.ax = *result;
    succeed(r);
}

void handle_close(machine& m, cpu_regs& r) {
    if (!entry_of_handle(m, current_psp(m), r.bx)) return fail(r, dos_error::invalid_handle);
    close_handle(m, current_psp(m), r.bx);
    succeed(r);
}

}  // namespace

// 44h on a handle: 00h its device information; 01h a device's raw bit and the bits beside it
// (DH must be 0); 06h and 07h whether it is ready for input and output (a file: input until its
// end); 0Ah the information's remote bit, never set here.
void handle_io_control(machine& m, cpu_regs& r) {
    const auto entry = entry_of_handle(m, current_psp(m), r.bx);
    if (!entry) return fail(r, dos_error::invalid_handle);
    const std::uint16_t info = entry_device_info(m, *entry);
    const bool device = (info & device_info::device) != 0;
    switch (r.al()) {
        case 0x00:
            r.dx = info;
            r.ax = info;
            break;
        case 0x01:
            if (r.dh() != 0) return fail(r, dos_error::invalid_data);
            if (device)
                set_entry_device_info(m, *entry,
                                      static_cast<std::uint16_t>((info & 0xFF00) | r.dl() | device_info::device));
            break;
        case 0x06:
            if (entry->kind == open_kind::console)
                r.set_al(key_waiting(m) ? 0xFF : 0x00);
            else
                r.set_al(device || !entry_at_end(m, *entry) ? 0xFF : 0x00);
            break;
        case 0x07:
            r.set_al(0xFF);
            break;
        case 0x0A:
            r.dx = info;
            break;
    }
    succeed(r);
}

namespace {

void handle_duplicate(machine& m, cpu_regs& r) {
    const segment_t psp = current_psp(m);
    const auto entry = entry_of_handle(m, psp, r.bx);
    if (!entry) return fail(r, dos_error::invalid_handle);
    const auto slot = free_handle_slot(m, psp);
    if (!slot.ok()) return fail(r, slot.error());
    set_handle(m, psp, *slot, *entry);
    r.ax = *slot;
    succeed(r);
}

void handle_force_duplicate(machine& m, cpu_regs& r) {
    const segment_t psp = current_psp(m);
    const auto entry = entry_of_handle(m, psp, r.bx);
    if (!entry || r.cx >= handle_count(m, psp)) return fail(r, dos_error::invalid_handle);
    if (r.cx == r.bx) return succeed(r);  // closing CX first would close the very file
    close_handle(m, psp, r.cx);
    set_handle(m, psp, r.cx, *entry);
    succeed(r);
}

// AL is the last character written, and a tab goes out as blanks.
void display_character(machine& m, cpu_regs& r) {
    if (check_break(m, r)) return;
    to_standard_output(m, r, r.dl());
    r.set_al(r.dl() == tab ? ' ' : r.dl());
}

// The string runs on inside DS, past FFFFh to 0000h. DOS would go round the segment for ever
// when it holds no '$'; the machine stops after one round.
// Standard output on the host's runs no guest code between two characters, nor can anything
// else move handle 1 then: the string goes to the host in one piece, as it would have byte by
// byte, the last byte left in DOS's character buffer.
void display_string(machine& m, cpu_regs& r) {
    if (check_break(m, r)) return;
    const auto out = entry_of_handle(m, current_psp(m), 1);
    const bool to_host = out && out->kind == open_kind::host_stdout;
    std::string for_host;
    const auto hold = [&for_host](machine&, std::uint8_t raw) { for_host.push_back(static_cast<char>(raw)); };
    offset_t at = r.dx;
    for (unsigned n = 0; n < 0x10000 && !cpu_run_stopping(m); ++n, ++at) {
        const std::uint8_t ch = m.mem.read8(r.ds, at);
        if (ch == '$') break;
        if (to_host)
            cooked_output(m, ch, hold);
        else
            to_standard_output(m, r, ch);
    }
    if (!for_host.empty()) {
        m.mem.write8(layout::dos_data_segment, dos_character_buffer, static_cast<std::uint8_t>(for_host.back()));
        if (m.host.write_stdout) m.host.write_stdout(for_host);
    }
    r.set_al('$');
}

// The character functions read standard input: the rest of a line is for reads of CON only.
// A key without a character gives 0 (its scan code is not kept for a second read); the end of
// the input gives ^Z.
std::optional<std::uint8_t> read_character(machine& m) {
    const auto key = standard_input_key(m);
    if (!key) return std::nullopt;
    return static_cast<std::uint8_t>(*key);
}

// Ctrl-C read by 01h or 08h: ^C and a new line, and INT 23h for a program.
bool broke_on(machine& m, const cpu_regs& call, std::optional<std::uint8_t> ch) {
    if (ch != control_c || !breaks_checked(m)) return false;
    for (const std::uint8_t each : {std::uint8_t{'^'}, std::uint8_t{'C'}, std::uint8_t{'\r'}, std::uint8_t{'\n'}})
        to_standard_output(m, call, each);
    return raise_break(m);
}

void read_with_echo(machine& m, cpu_regs& r) {
    const auto ch = read_character(m);
    if (broke_on(m, r, ch)) return;
    if (!ch) return r.set_al(end_of_file);  // nothing was typed: nothing echoes
    to_standard_output(m, r, *ch);
    r.set_al(*ch);
}

void read_without_echo(machine& m, cpu_regs& r) { r.set_al(read_character(m).value_or(end_of_file)); }

void read_without_echo_checked(machine& m, cpu_regs& r) {
    const auto ch = read_character(m);
    if (broke_on(m, r, ch)) return;
    r.set_al(ch.value_or(end_of_file));
}

void direct_console_io(machine& m, cpu_regs& r) {
    if (r.dl() != 0xFF) {
        character_to_handle(m, r, 1, r.dl());
        r.set_al(r.dl());
        return;
    }
    if (!standard_input_ready(m)) {
        r.set_zero(true);
        r.set_al(0);
        return;
    }
    r.set_zero(false);
    r.set_al(read_character(m).value_or(end_of_file));
}

// The buffer holds a template when its second byte counts characters that a CR follows, within
// the limit: what the last 0Ah left there, or a line a program gives to be edited (EDLIN's).
std::optional<std::string> buffer_template(const machine& m, linear_t buffer, std::uint8_t limit) {
    const std::uint8_t count = m.mem.read8(buffer + 1);
    if (count >= limit || m.mem.read8(buffer + 2 + count) != '\r') return std::nullopt;
    std::string text(count, '\0');
    for (std::uint8_t i = 0; i < count; ++i) text[i] = static_cast<char>(m.mem.read8(buffer + 2 + i));
    return text;
}

void buffered_input(machine& m, cpu_regs& r) {
    const linear_t buffer = to_linear(r.ds, r.dx);
    const std::uint8_t limit = m.mem.read8(buffer);
    if (limit == 0) return;
    const console_line edited =
        edit_line(m, standard_input_key, limit - 1u, standard_output(r), buffer_template(m, buffer, limit));
    if (edited.cancelled) to_standard_output(m, r, '\n');
    m.last_buffered_line_end = edited.cancelled ? console_line_end::cancelled
                               : edited.entered ? console_line_end::entered
                                                : console_line_end::input_over;
    const std::string& line = edited.text;
    for (std::size_t i = 0; i < line.size(); ++i)
        m.mem.write8(buffer + 2 + static_cast<linear_t>(i), static_cast<std::uint8_t>(line[i]));
    m.mem.write8(buffer + 2 + static_cast<linear_t>(line.size()), '\r');
    m.mem.write8(buffer + 1, static_cast<std::uint8_t>(line.size()));
}

void input_status(machine& m, cpu_regs& r) {
    if (check_break(m, r)) return;
    r.set_al(standard_input_ready(m) ? 0xFF : 0x00);
}

// CON's flush empties the BIOS's type-ahead buffer; the rest of a line that a read of CON has
// not taken yet stays for the next read.
void flush_keyboard(machine& m) {
    m.mem.write16(layout::bios_data_segment, bda_keyboard_head,
                  m.mem.read16(layout::bios_data_segment, bda_keyboard_tail));
}

void flush_and_read(machine& m, cpu_regs& r) {
    flush_keyboard(m);
    switch (r.al()) {
        case 0x01:
            return read_with_echo(m, r);
        case 0x06:
            return direct_console_io(m, r);
        case 0x07:
            return read_without_echo(m, r);
        case 0x08:
            return read_without_echo_checked(m, r);
        case 0x0A:
            return buffered_input(m, r);
        default:
            r.set_al(0);
            return;
    }
}

void break_flag(machine& m, cpu_regs& r) {
    switch (r.al()) {
        case 0x00:
            r.set_dl(m.mem.read8(layout::dos_data_segment, layout::dos_break_flag));
            return;
        case 0x01:
            m.mem.write8(layout::dos_data_segment, layout::dos_break_flag, r.dl() & 1);
            return;
        default:
            r.set_al(0xFF);
            return;
    }
}

}  // namespace

void install_console_functions(dos_function_table& table) {
    table[0x01] = read_with_echo;
    table[0x02] = display_character;
    table[0x06] = direct_console_io;
    table[0x07] = read_without_echo;
    table[0x08] = read_without_echo_checked;
    table[0x09] = display_string;
    table[0x0A] = buffered_input;
    table[0x0B] = input_status;
    table[0x0C] = flush_and_read;
    table[0x33] = break_flag;
    table[0x3E] = handle_close;
    table[0x3F] = handle_read;
    table[0x40] = handle_write;
    table[0x45] = handle_duplicate;
    table[0x46] = handle_force_duplicate;
}

void dos_ctrl_break(machine& m, const cpu_regs& regs) { break_outside_dos(m, regs); }

}  // namespace t1400
