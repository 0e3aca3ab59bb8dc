#include "t1400/programs/command_com.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "t1400/dos/arena.h"
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/dta.h"
#include "t1400/dos/environment.h"
#include "t1400/dos/errors.h"
#include "t1400/dos/psp.h"
#include "t1400/drives/directory.h"
#include "t1400/machine.h"
#include "t1400/programs/native_process.h"
#include "t1400/programs/shell_work_area.h"
#include "t1400/session.h"

namespace t1400 {

namespace {

using namespace shell_work_area;

struct shell {
    native_process& p;
    bool echo = true;
    bool done = false;
};

cpu_regs call(shell& s, std::uint16_t ax) {
    cpu_regs r;
    r.ax = ax;
    r.ds = r.es = s.p.psp;
    return r;
}

// A call that names a path: the path in the shell's path buffer, DS:DX at it.
cpu_regs call_with_path(shell& s, std::uint16_t ax, const std::string& path) {
    write_asciiz(s.p.m.mem, s.p.psp, path_buffer, path);
    cpu_regs r = call(s, ax);
    r.dx = path_buffer;
    return r;
}

void dos(shell& s, cpu_regs& r) { native_interrupt(s.p, 0x21, r); }

void say(shell& s, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const std::size_t chunk = std::min<std::size_t>(text.size() - done, io_size);
        write_text(s.p.m.mem, s.p.psp, io_buffer, std::string_view(text).substr(done, chunk));
        cpu_regs r = call(s, 0x4000);
        r.bx = 1;
        r.cx = static_cast<std::uint16_t>(chunk);
        r.dx = io_buffer;
        dos(s, r);
        done += chunk;
    }
}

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

char drive_letter(shell& s) {
    cpu_regs r = call(s, 0x1900);
    dos(s, r);
    return static_cast<char>('A' + r.al());
}

std::string current_directory(shell& s) {
    cpu_regs r = call(s, 0x4700);
    r.dx = 0;
    r.si = path_buffer;
    dos(s, r);
    return std::string(1, drive_letter(s)) + ":\\" +
           (r.carry_set() ? "" : read_asciiz(s.p.m.mem, s.p.psp, path_buffer, 64));
}

// The environment: the strings of the shell's block at PSP:2Ch, and what follows them.
struct environment_block {
    segment_t segment = 0;
    std::size_t capacity = 0;
    std::vector<std::string> strings;
    std::string program;  // a DOS-made copy's count word and path, kept as it was
    bool has_program = false;
};

environment_block read_environment(shell& s) {
    environment_block env;
    env.segment = s.p.m.mem.read16(s.p.psp, psp::environment);
    if (env.segment == 0) return env;
    env.capacity = std::size_t{s.p.m.mem.read16(static_cast<segment_t>(env.segment - 1), mcb_size_offset)} * 16;
    offset_t at = 0;
    while (at < env.capacity && s.p.m.mem.read8(env.segment, at) != 0) {
        env.strings.push_back(read_asciiz(s.p.m.mem, env.segment, at, env.capacity - at));
        at = static_cast<offset_t>(at + env.strings.back().size() + 1);
    }
    env.program = environment_program_path(s.p.m.mem, env.segment);
    env.has_program = !env.program.empty();
    return env;
}

bool write_environment(shell& s, const environment_block& env) {
    std::string bytes;
    for (const std::string& text : env.strings) bytes += text + '\0';
    bytes += env.strings.empty() ? std::string(2, '\0') : std::string(1, '\0');  // always two zeros in a row
    if (env.has_program) bytes += std::string("\x01\0", 2) + env.program + '\0';
    if (env.segment == 0 || bytes.size() > env.capacity) return false;
    write_text(s.p.m.mem, env.segment, 0, bytes);
    return true;
}

std::string variable(shell& s, const std::string& name) {
    for (const std::string& text : read_environment(s).strings)
        if (upper(text.substr(0, name.size() + 1)) == name + "=") return text.substr(name.size() + 1);
    return {};
}

void set_variable(shell& s, const std::string& name, const std::string& value) {
    environment_block env = read_environment(s);
    std::erase_if(env.strings,
                  [&](const std::string& text) { return upper(text.substr(0, name.size() + 1)) == name + "="; });
    if (!value.empty()) env.strings.push_back(name + "=" + value);
    if (!write_environment(s, env)) say(s, "Out of environment space\r\n");
}

void command_set(shell& s, const std::string& argument) {
    if (argument.empty()) {
        for (const std::string& text : read_environment(s).strings) say(s, text + "\r\n");
        return;
    }
    const auto equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) return say(s, "Syntax error\r\n");
    set_variable(s, upper(trim(argument.substr(0, equals))), argument.substr(equals + 1));
}

void command_path(shell& s, const std::string& argument) {
    if (argument.empty()) {
        const std::string path = variable(s, "PATH");
        return say(s, path.empty() ? "No Path\r\n" : "PATH=" + path + "\r\n");
    }
    set_variable(s, "PATH", argument == ";" ? "" : upper(argument));
}

void command_cd(shell& s, const std::string& argument) {
    if (argument.empty()) return say(s, current_directory(s) + "\r\n");
    cpu_regs r = call_with_path(s, 0x3B00, argument);
    dos(s, r);
    if (r.carry_set()) say(s, "Invalid directory\r\n");
}

void command_cls(shell& s) {
    cpu_regs mode = call(s, 0x0F00);
    native_interrupt(s.p, 0x10, mode);
    cpu_regs blank = call(s, 0x0600);
    blank.bx = 0x0700;
    blank.cx = 0;
    blank.dx = static_cast<std::uint16_t>((24 << 8) | static_cast<std::uint8_t>(mode.ah() - 1));
    native_interrupt(s.p, 0x10, blank);
    cpu_regs home = call(s, 0x0200);
    home.bx = 0;
    home.dx = 0;
    native_interrupt(s.p, 0x10, home);
}

void command_type(shell& s, const std::string& argument) {
    if (argument.empty()) return say(s, "Required parameter missing\r\n");
    cpu_regs open = call_with_path(s, 0x3D00, argument);
    dos(s, open);
    if (open.carry_set()) return say(s, "File not found - " + upper(argument) + "\r\n");
    const std::uint16_t handle = open.ax;
    for (;;) {
        cpu_regs read = call(s, 0x3F00);
        read.bx = handle;
        read.cx = io_size;
        read.dx = io_buffer;
        dos(s, read);
        if (read.carry_set() || read.ax == 0) break;
        std::string text;
        for (std::uint16_t i = 0; i < read.ax; ++i) {
            const auto ch = static_cast<char>(s.p.m.mem.read8(s.p.psp, static_cast<offset_t>(io_buffer + i)));
            if (ch == 0x1A) break;
            text.push_back(ch);
        }
        say(s, text);
        if (text.size() < read.ax) break;
    }
    cpu_regs close = call(s, 0x3E00);
    close.bx = handle;
    dos(s, close);
}

// Find first/next into the shell's DTA; gives whether an entry was found.
bool find(shell& s, const std::string& pattern, std::uint16_t attributes, bool first) {
    cpu_regs set_dta = call(s, 0x1A00);
    set_dta.dx = dta_buffer;
    dos(s, set_dta);
    cpu_regs r = first ? call_with_path(s, 0x4E00, pattern) : call(s, 0x4F00);
    if (first) r.cx = attributes;
    dos(s, r);
    return !r.carry_set();
}

bool found_a_directory(const shell& s) {
    return (s.p.m.mem.read8(s.p.psp, static_cast<offset_t>(dta_buffer + dta::attributes)) & attribute::directory) != 0;
}

std::string dir_line(shell& s) {
    const auto& mem = s.p.m.mem;
    const segment_t psp = s.p.psp;
    const std::string found = read_asciiz(mem, psp, static_cast<offset_t>(dta_buffer + dta::name), 13);
    const auto dot = found.front() == '.' ? std::string::npos : found.find('.');  // "." and ".." are names
    const std::string name = found.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : found.substr(dot + 1);
    const bool directory = found_a_directory(s);
    const std::uint16_t time = mem.read16(psp, static_cast<offset_t>(dta_buffer + dta::time));
    const std::uint16_t date = mem.read16(psp, static_cast<offset_t>(dta_buffer + dta::date));
    const std::uint32_t size =
        mem.read16(psp, static_cast<offset_t>(dta_buffer + dta::size)) |
        (std::uint32_t{mem.read16(psp, static_cast<offset_t>(dta_buffer + dta::size + 2))} << 16);
    char size_text[16];
    if (directory)
        std::snprintf(size_text, sizeof size_text, "%-9s", "<DIR>");
    else
        std::snprintf(size_text, sizeof size_text, "%9lu", static_cast<unsigned long>(size));
    const unsigned hour = time >> 11;
    char line[96];
    std::snprintf(line, sizeof line, "%-8s %-3s %s  %2u-%02u-%02u  %2u:%02u%c\r\n", name.c_str(), extension.c_str(),
                  size_text, (date >> 5) & 0x0F, date & 0x1F, ((date >> 9) + 80) % 100, hour % 12 == 0 ? 12 : hour % 12,
                  (time >> 5) & 0x3F, hour < 12 ? 'a' : 'p');
    return line;
}

// The directory a search pattern names, as DIR's heading shows it: drive, colon, full path.
std::string searched_directory(shell& s, const std::string& pattern) {
    const std::string here = current_directory(s);
    std::string text = upper(pattern.substr(0, pattern.find_last_of("\\/:") + 1));
    std::string drive = here.substr(0, 2);
    if (text.size() >= 2 && text[1] == ':') {
        drive = text.substr(0, 2);
        text.erase(0, 2);
    }
    if (text.empty()) return drive == here.substr(0, 2) ? here : drive + "\\";
    if (text.size() > 1 && (text.back() == '\\' || text.back() == '/')) text.pop_back();
    if (text.front() == '\\' || text.front() == '/') return drive + text;
    const std::string base = drive == here.substr(0, 2) ? here : drive + "\\";
    return base + (base.back() == '\\' ? "" : "\\") + text;
}

void command_dir(shell& s, const std::string& argument) {
    std::string pattern = argument.empty() ? "*.*" : argument;
    if (pattern.find_first_of("*?") == std::string::npos) {
        if (pattern.back() == '\\' || pattern.back() == ':')
            pattern += "*.*";
        else if (find(s, pattern, attribute::directory, true) && found_a_directory(s))
            pattern += "\\*.*";
        else if (pattern.find('.') == std::string::npos)
            pattern += ".*";
    }
    const std::string directory = searched_directory(s, pattern);
    say(s, "\r\n Volume in drive " + directory.substr(0, 1) + " has no label\r\n");
    say(s, " Directory of  " + directory + "\r\n\r\n");
    unsigned files = 0;
    for (bool more = find(s, pattern, attribute::directory, true); more;
         more = find(s, pattern, attribute::directory, false)) {
        say(s, dir_line(s));
        ++files;
    }
    if (files == 0) return say(s, "File not found\r\n");
    cpu_regs space = call(s, 0x3600);
    space.set_dl(static_cast<std::uint8_t>(directory.front() - 'A' + 1));
    dos(s, space);
    const unsigned long free_bytes =
        space.carry_set() || space.ax == 0xFFFF ? 0 : static_cast<unsigned long>(space.ax) * space.bx * space.cx;
    char line[64];
    std::snprintf(line, sizeof line, "%9u File(s) %9lu bytes free\r\n", files, free_bytes);
    say(s, line);
}

bool has_extension(const std::string& name) {
    const auto slash = name.find_last_of("\\/:");
    return name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// The program for a command word: the current directory, then each PATH element, and in each
// the name as typed if it has an extension, else with .COM and then .EXE.
std::string find_program(shell& s, const std::string& word) {
    std::vector<std::string> directories{""};
    if (word.find_first_of("\\/:") == std::string::npos) {
        const std::string path = variable(s, "PATH");
        for (std::size_t at = 0; at <= path.size();) {
            const auto end = std::min(path.find(';', at), path.size());
            std::string element = path.substr(at, end - at);
            if (!element.empty()) directories.push_back(element.back() == '\\' ? element : element + "\\");
            at = end + 1;
        }
    }
    const std::vector<std::string> names =
        has_extension(word) ? std::vector<std::string>{word} : std::vector<std::string>{word + ".COM", word + ".EXE"};
    for (const std::string& directory : directories)
        for (const std::string& name : names)
            if (find(s, directory + name, attribute::read_only | attribute::hidden | attribute::system, true)) {
                const std::string full =
                    directory.empty() && word.find_first_of("\\/:") == std::string::npos
                        ? current_directory(s) + (current_directory(s).back() == '\\' ? "" : "\\") + name
                        : directory + name;
                return upper(full);
            }
    return {};
}

void run_external(shell& s, const std::string& word, const std::string& tail) {
    const std::string program = find_program(s, word);
    if (program.empty()) return say(s, "Bad command or file name\r\n");
    const auto code = exec_from_shell(s.p.m, program, tail);
    if (code.ok()) return;
    say(s, code.error() == dos_error::not_enough_memory ? "Program too big to fit in memory\r\n"
                                                        : "Bad command or file name\r\n");
}

std::string prompt(shell& s) {
    std::string format = variable(s, "PROMPT");
    if (format.empty()) format = "$n$g";
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '$' || i + 1 == format.size()) {
            text.push_back(format[i]);
            continue;
        }
        switch (static_cast<char>(std::toupper(static_cast<unsigned char>(format[++i])))) {
            case 'P':
                text += current_directory(s);
                break;
            case 'G':
                text += '>';
                break;
            case 'L':
                text += '<';
                break;
            case 'B':
                text += '|';
                break;
            case 'Q':
                text += '=';
                break;
            case 'N':
                text += drive_letter(s);
                break;
            case '_':
                text += "\r\n";
                break;
            case '$':
                text += '$';
                break;
            default:
                break;
        }
    }
    return text;
}

void run_line(shell& s, const std::string& line) {
    const std::string text = trim(line);
    if (text.empty()) return;
    const auto end = text.find_first_of(" \t/");
    const std::string word = text.substr(0, end);
    const std::string rest = end == std::string::npos ? "" : text.substr(end);
    const std::string argument = trim(rest);
    const std::string command = upper(word);
    if (command.size() == 2 && command[1] == ':' && command[0] >= 'A' && command[0] <= 'Z') {
        cpu_regs r = call(s, 0x0E00);
        r.set_dl(static_cast<std::uint8_t>(command[0] - 'A'));
        dos(s, r);
        if (drive_letter(s) != command[0]) say(s, "Invalid drive specification\r\n");
    } else if (command == "CD" || command == "CHDIR") {
        command_cd(s, argument);
    } else if (command == "CLS") {
        command_cls(s);
    } else if (command == "DIR") {
        command_dir(s, argument);
    } else if (command == "SET") {
        command_set(s, argument);
    } else if (command == "PATH") {
        command_path(s, argument);
    } else if (command == "VER") {
        say(s, "\r\nMS-DOS Version 3.30\r\n\r\n");
    } else if (command == "ECHO") {
        if (argument.empty())
            say(s, std::string("ECHO is ") + (s.echo ? "on" : "off") + "\r\n");
        else if (upper(argument) == "ON")
            s.echo = true;
        else if (upper(argument) == "OFF")
            s.echo = false;
        else
            say(s, rest.substr(1) + "\r\n");
    } else if (command == "TYPE") {
        command_type(s, argument);
    } else if (command == "EXIT") {
        s.done = true;
    } else if (command != "REM") {
        run_external(s, word, rest);
    }
}

// A line from standard input, without its CR LF; false at the end of input.
bool read_line(shell& s, std::string& line) {
    line.clear();
    for (;;) {
        cpu_regs r = call(s, 0x3F00);
        r.bx = 0;
        r.cx = 1;
        r.dx = line_buffer;
        dos(s, r);
        if (r.carry_set() || r.ax == 0) return !line.empty();
        const auto ch = static_cast<char>(s.p.m.mem.read8(s.p.psp, line_buffer));
        if (ch == '\n') return true;
        if (ch == 0x1A) return !line.empty();
        if (ch != '\r' && line.size() < 127) line.push_back(ch);
    }
}

void shell_loop(shell& s) {
    std::string line;
    bool first = true;
    while (!s.done) {
        if (s.echo) say(s, (first ? "" : "\r\n") + prompt(s));
        first = false;
        if (!read_line(s, line)) break;
        run_line(s, line);
    }
}

void child_shell(native_process& p) {
    shell s{p};
    shell_loop(s);
}

// 4 KB of code; its work area lives at PSP:0400h-0DFFh, inside that code's paragraphs.
const native_program command_program{"COMMAND", false, 0x0100, 0x0040, 0x0200, child_shell};

}  // namespace

const native_program& command_com_program() { return command_program; }

void run_primary_shell(machine& m) {
    native_process p{m, command_program};
    p.psp = current_psp(m);
    p.code_segment = static_cast<segment_t>(p.psp + psp::paragraphs);
    p.data_segment = p.psp;
    p.stack_top = stack_top;
    shell s{p};
    shell_loop(s);
}

}  // namespace t1400
