#include "lapmgr/loader/program_search.h"

#include <array>

#include "lapmgr/dos/dos_services.h"
#include "lapmgr/memory_text.h"
#include "lapmgr/shell/upper_case.h"

namespace lapmgr {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The drive letter of a leading "X:", 0 when there is none.
char leading_drive(std::string_view text) {
    if (text.size() < 2 || text[1] != ':') return 0;
    const char letter = upper_case_ascii(text[0]);
    return (letter >= 'A' && letter <= 'Z') ? letter : 0;
}

bool has_wildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

char current_drive(run& r) {
    r.dos_regs.ax = 0x1900;
    dos_call(r);
    return static_cast<char>('A' + r.dos_regs.al());
}

std::optional<std::string> current_directory(run& r, const search_buffers& buffers, char drive) {
    r.dos_regs.ax = 0x4700;
    r.dos_regs.dx = static_cast<std::uint16_t>(drive - 'A' + 1);
    r.dos_regs.si = buffers.directory;
    r.dos_sregs.ds = buffers.data_segment;
    dos_call_seg(r);
    if (r.dos_regs.carry) return std::nullopt;
    return read_asciiz(r.machine, buffers.data_segment, buffers.directory, directory_buffer_size);
}

// "X:\...\": `directory` on `drive` (0: the current drive) from the root, with a trailing
// separator; a relative directory hangs below the drive's current one. None for a bad drive.
std::optional<std::string> full_directory(run& r, const search_buffers& buffers, char drive,
                                          std::string_view directory) {
    if (drive == 0) drive = current_drive(r);
    std::string full{drive, ':'};
    if (!directory.empty() && is_separator(directory.front())) {
        full += directory;
    } else {
        const std::optional<std::string> current = current_directory(r, buffers, drive);
        if (!current) return std::nullopt;
        full += '\\';
        if (!current->empty()) full += *current + '\\';
        full += directory;
    }
    if (!is_separator(full.back())) full += '\\';
    return full;
}

// Find First with hidden, system and read-only files included.
bool file_exists(run& r, const search_buffers& buffers, const std::string& path) {
    if (path.size() >= path_buffer_size) return false;
    write_text(r.machine, buffers.data_segment, buffers.path, path);
    poke_byte(r.machine, buffers.data_segment, static_cast<std::uint16_t>(buffers.path + path.size()), 0);
    r.dos_regs.ax = 0x4E00;
    r.dos_regs.cx = 0x0007;
    r.dos_regs.dx = buffers.path;
    r.dos_sregs.ds = buffers.data_segment;
    dos_call_seg(r);
    return r.dos_regs.carry == 0;
}

std::optional<std::string> find_in_directory(run& r, const search_buffers& buffers, const std::string& directory,
                                             const program_name& program) {
    const std::string base = directory + program.name;
    const std::array<std::string, 3> candidates{base + program.extension, base + ".COM", base + ".EXE"};
    const std::size_t count = program.extension.empty() ? candidates.size() : 1;
    for (std::size_t i = 0; i < count; ++i) {
        std::string path = candidates[i];
        upper_case_ascii(path.data());
        if (file_exists(r, buffers, path)) return path;
    }
    return std::nullopt;
}

std::optional<std::string> find_along_path(run& r, const search_buffers& buffers, std::string_view path_variable,
                                           const program_name& program) {
    while (!path_variable.empty()) {
        const std::size_t end = path_variable.find(';');
        std::string_view element = path_variable.substr(0, end);
        path_variable = end == std::string_view::npos ? std::string_view{} : path_variable.substr(end + 1);
        if (element.empty()) continue;
        const char drive = leading_drive(element);
        if (drive != 0) element.remove_prefix(2);
        const std::optional<std::string> directory = full_directory(r, buffers, drive, element);
        if (!directory) continue;
        if (std::optional<std::string> found = find_in_directory(r, buffers, *directory, program)) return found;
    }
    return std::nullopt;
}

void set_dta(run& r, const search_buffers& buffers) {
    r.dos_regs.ax = 0x1A00;
    r.dos_regs.dx = buffers.dta;
    r.dos_sregs.ds = buffers.data_segment;
    dos_call_seg(r);
}

}  // namespace

program_name split_program_name(std::string_view typed) {
    program_name parts;
    parts.drive = leading_drive(typed);
    if (parts.drive != 0) typed.remove_prefix(2);
    const std::size_t last_separator = typed.find_last_of("\\/");
    if (last_separator != std::string_view::npos) {
        parts.directory = typed.substr(0, last_separator + 1);
        typed.remove_prefix(last_separator + 1);
    }
    const std::size_t dot = typed.rfind('.');
    parts.name = typed.substr(0, dot);
    if (dot != std::string_view::npos) parts.extension = typed.substr(dot);
    return parts;
}

std::optional<std::string> find_program(run& r, const search_buffers& buffers, std::string_view typed,
                                        std::string_view path_variable) {
    const program_name program = split_program_name(typed);
    if (program.name.empty() || has_wildcard(program.name) || has_wildcard(program.extension)) return std::nullopt;
    set_dta(r, buffers);
    if (const std::optional<std::string> directory = full_directory(r, buffers, program.drive, program.directory)) {
        if (std::optional<std::string> found = find_in_directory(r, buffers, *directory, program)) return found;
    }
    if (!program.directory.empty()) return std::nullopt;
    return find_along_path(r, buffers, path_variable, program);
}

}  // namespace lapmgr
