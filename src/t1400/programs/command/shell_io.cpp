#include <algorithm>

#include "t1400/dos/dta.h"
#include "t1400/drives/directory.h"
#include "t1400/machine.h"
#include "t1400/programs/command/shell.h"
#include "t1400/programs/shell_work_area.h"

namespace t1400::command {

using namespace shell_work_area;

cpu_regs call(shell& s, std::uint16_t ax) {
    cpu_regs r;
    r.ax = ax;
    r.ds = r.es = s.p.psp;
    return r;
}

cpu_regs call_with_path(shell& s, std::uint16_t ax, const std::string& path) {
    write_asciiz(s.p.m.mem, s.p.psp, path_buffer, path);
    cpu_regs r = call(s, ax);
    r.dx = path_buffer;
    return r;
}

void dos(shell& s, cpu_regs& r) { native_interrupt(s.p, 0x21, r); }

bool write_all(shell& s, std::uint16_t handle, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, io_size);
        write_text(s.p.m.mem, s.p.psp, io_buffer, std::string_view(bytes).substr(done, chunk));
        cpu_regs r = call(s, 0x4000);
        r.bx = handle;
        r.cx = static_cast<std::uint16_t>(chunk);
        r.dx = io_buffer;
        dos(s, r);
        if (r.carry_set() || r.ax < chunk) return false;
        done += chunk;
    }
    return true;
}

void say(shell& s, const std::string& text) { write_all(s, 1, text); }

namespace {

constexpr std::uint8_t line_capacity = 128;  // with its CR, as COMMAND.COM's buffer holds

// The end of the line typed, through 06h, which checks for no Ctrl-C: a Ctrl-C typed after Enter
// stops the command at its first output, below the line, rather than overwrite the prompt.
void end_typed_line(shell& s, std::string_view end) {
    for (const char ch : end) {
        cpu_regs r = call(s, 0x0600);
        r.set_dl(static_cast<std::uint8_t>(ch));
        dos(s, r);
    }
}

}  // namespace

// DOS's 0Ah reads standard input, the keyboard or what it was redirected to, echoed on standard
// output, as COMMAND.COM reads its lines; a line of only ^Z is a line like another. Enter echoes
// a CR: the shell ends the line on the screen. A length DOS never writes, left in the buffer, is
// a call that never reached it.
std::optional<std::string> read_line(shell& s) {
    memory& mem = s.p.m.mem;
    mem.write8(s.p.psp, line_buffer, line_capacity);
    mem.write8(s.p.psp, static_cast<offset_t>(line_buffer + 1), 0xFF);
    cpu_regs r = call(s, 0x0A00);
    r.dx = line_buffer;
    dos(s, r);
    const std::uint8_t length = mem.read8(s.p.psp, static_cast<offset_t>(line_buffer + 1));
    if (length >= line_capacity) shell_calls_cut_off(s.p, 0x21);
    std::string line(length, '\0');
    for (std::uint8_t i = 0; i < length; ++i)
        line[i] = static_cast<char>(mem.read8(s.p.psp, static_cast<offset_t>(line_buffer + 2 + i)));
    const console_line_end end = s.p.m.last_buffered_line_end;
    if (end == console_line_end::input_over && line.empty()) return std::nullopt;
    if (end == console_line_end::entered) end_typed_line(s, "\n");
    if (end == console_line_end::input_over) end_typed_line(s, "\r\n");
    return line;
}

void wait_for_key(shell& s) {
    cpu_regs r = call(s, 0x0C08);
    dos(s, r);
}

char read_answer(shell& s) {
    cpu_regs r = call(s, 0x0C01);
    dos(s, r);
    return static_cast<char>(r.al());
}

char current_drive(shell& s) {
    cpu_regs r = call(s, 0x1900);
    dos(s, r);
    return static_cast<char>('A' + r.al());
}

std::string current_directory(shell& s) {
    cpu_regs r = call(s, 0x4700);
    r.dx = 0;
    r.si = path_buffer;
    dos(s, r);
    return std::string(1, current_drive(s)) + ":\\" +
           (r.carry_set() ? "" : read_asciiz(s.p.m.mem, s.p.psp, path_buffer, 64));
}

std::optional<std::uint16_t> open_file(shell& s, const std::string& path, std::uint8_t mode) {
    cpu_regs r = call_with_path(s, static_cast<std::uint16_t>(0x3D00 | mode), path);
    dos(s, r);
    if (r.carry_set()) return std::nullopt;
    return r.ax;
}

std::optional<std::uint16_t> create_file(shell& s, const std::string& path) {
    cpu_regs r = call_with_path(s, 0x3C00, path);
    r.cx = 0;
    dos(s, r);
    if (r.carry_set()) return std::nullopt;
    return r.ax;
}

void close_file(shell& s, std::uint16_t handle) {
    cpu_regs r = call(s, 0x3E00);
    r.bx = handle;
    dos(s, r);
}

std::string read_chunk(shell& s, std::uint16_t handle) {
    cpu_regs r = call(s, 0x3F00);
    r.bx = handle;
    r.cx = io_size;
    r.dx = io_buffer;
    dos(s, r);
    if (r.carry_set()) return {};
    std::string bytes(r.ax, '\0');
    for (std::uint16_t i = 0; i < r.ax; ++i)
        bytes[i] = static_cast<char>(s.p.m.mem.read8(s.p.psp, static_cast<offset_t>(io_buffer + i)));
    return bytes;
}

std::optional<std::string> read_file(shell& s, const std::string& path) {
    const auto handle = open_file(s, path, 0);
    if (!handle) return std::nullopt;
    std::string bytes;
    for (std::string chunk = read_chunk(s, *handle); !chunk.empty(); chunk = read_chunk(s, *handle)) bytes += chunk;
    close_file(s, *handle);
    return bytes;
}

namespace {

found_file entry_in_dta(shell& s) {
    const auto& mem = s.p.m.mem;
    const segment_t psp = s.p.psp;
    found_file f;
    f.name = read_asciiz(mem, psp, static_cast<offset_t>(dta_buffer + dta::name), 13);
    f.attributes = mem.read8(psp, static_cast<offset_t>(dta_buffer + dta::attributes));
    f.time = mem.read16(psp, static_cast<offset_t>(dta_buffer + dta::time));
    f.date = mem.read16(psp, static_cast<offset_t>(dta_buffer + dta::date));
    f.size = read32(mem, to_linear(psp, static_cast<offset_t>(dta_buffer + dta::size)));
    return f;
}

}  // namespace

std::vector<found_file> find_all(shell& s, const std::string& pattern, std::uint16_t attributes) {
    cpu_regs set_dta = call(s, 0x1A00);
    set_dta.dx = dta_buffer;
    dos(s, set_dta);
    std::vector<found_file> found;
    cpu_regs r = call_with_path(s, 0x4E00, pattern);
    r.cx = attributes;
    for (dos(s, r); !r.carry_set(); dos(s, r)) {
        found.push_back(entry_in_dta(s));
        r = call(s, 0x4F00);
    }
    return found;
}

bool exists(shell& s, const std::string& pattern, std::uint16_t attributes) {
    return !find_all(s, pattern, attributes).empty();
}

bool has_wildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool is_directory(shell& s, const std::string& path) {
    if (path.empty() || has_wildcard(path)) return false;
    const std::string last = path.substr(directory_part(path).size());
    if (last.empty() || last == "." || last == "..") return true;
    for (const found_file& f : find_all(s, path, attribute::directory))
        if (f.attributes & attribute::directory) return true;
    return false;
}

std::string directory_part(const std::string& path) { return path.substr(0, path.find_last_of("\\/:") + 1); }

std::string upper(std::string text) {
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace t1400::command
