#include "t1400/programs/command/file_commands.h"

#include <cstdio>

#include "t1400/drives/directory.h"
#include "t1400/machine.h"
#include "t1400/programs/shell_work_area.h"

namespace t1400::command {

namespace {

constexpr std::uint16_t files_and_directories = attribute::directory;
constexpr std::uint16_t volume_label = attribute::volume_label;
constexpr std::size_t dir_lines_per_page = 23;

// "NAME     EXT": the name padded to 8, the extension to 3, as FCB-style listings show them.
std::string padded_name(const std::string& found, std::size_t name_width) {
    const auto dot = found.front() == '.' ? std::string::npos : found.find('.');  // "." and ".." are names
    const std::string name = found.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : found.substr(dot + 1);
    char text[24];
    std::snprintf(text, sizeof text, "%-*s %-3s", static_cast<int>(name_width), name.c_str(), extension.c_str());
    return text;
}

std::string dir_line(const found_file& f) {
    char size_text[16];
    if (f.attributes & attribute::directory)
        std::snprintf(size_text, sizeof size_text, "%-9s", "<DIR>");
    else
        std::snprintf(size_text, sizeof size_text, "%9lu", static_cast<unsigned long>(f.size));
    const unsigned hour = f.time >> 11;
    char line[96];
    std::snprintf(line, sizeof line, "%s %s  %2u-%02u-%02u  %2u:%02u%c\r\n", padded_name(f.name, 8).c_str(), size_text,
                  (f.date >> 5) & 0x0F, f.date & 0x1F, ((f.date >> 9) + 80) % 100, hour % 12 == 0 ? 12 : hour % 12,
                  (f.time >> 5) & 0x3F, hour < 12 ? 'a' : 'p');
    return line;
}

// The directory a search pattern names, as DIR's heading shows it: drive, colon, full path.
std::string searched_directory(shell& s, const std::string& pattern) {
    const std::string here = current_directory(s);
    std::string text = upper(directory_part(pattern));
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

unsigned long bytes_free(shell& s, char drive) {
    cpu_regs space = call(s, 0x3600);
    space.set_dl(static_cast<std::uint8_t>(drive - 'A' + 1));
    dos(s, space);
    return space.carry_set() || space.ax == 0xFFFF ? 0 : static_cast<unsigned long>(space.ax) * space.bx * space.cx;
}

std::string volume_heading(shell& s, char drive) {
    const std::string root = std::string(1, drive) + ":\\*.*";
    for (const found_file& f : find_all(s, root, volume_label))
        if (f.attributes & attribute::volume_label) {
            std::string label = f.name;
            std::erase(label, '.');
            return std::string(" Volume in drive ") + drive + " is " + label + "\r\n";
        }
    return std::string(" Volume in drive ") + drive + " has no label\r\n";
}

// Pattern of a DIR or DEL argument: a directory stands for all of its files, a name without an
// extension for all of its extensions (DIR only).
std::string files_pattern(shell& s, std::string pattern, bool every_extension) {
    if (pattern.empty()) return "*.*";
    if (pattern.back() == '\\' || pattern.back() == '/' || pattern.back() == ':') return pattern + "*.*";
    if (is_directory(s, pattern)) return pattern + "\\*.*";
    const std::string last = pattern.substr(directory_part(pattern).size());
    if (every_extension && last.find('.') == std::string::npos) return pattern + ".*";
    return pattern;
}

bool take_switch(std::vector<std::string>& words, const std::string& which) {
    bool found = false;
    std::erase_if(words, [&](const std::string& word) {
        if (upper(word) != which) return false;
        found = true;
        return true;
    });
    return found;
}

// Words with switches split off: "*.TXT/W" gives "*.TXT" and "/W".
std::vector<std::string> split_switches(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    for (const std::string& word : words)
        for (std::size_t at = 0; at < word.size();) {
            const auto next = word.find('/', at + 1);
            out.push_back(word.substr(at, next - at));
            at = next == std::string::npos ? word.size() : next;
        }
    return out;
}

}  // namespace

std::vector<std::string> words_of(const std::string& argument) {
    std::vector<std::string> words;
    std::string word;
    for (char ch : argument) {
        if (ch == ' ' || ch == '\t' || ch == ',' || ch == ';' || ch == '=') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.push_back(ch);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

void command_dir(shell& s, const std::string& argument) {
    std::vector<std::string> words = split_switches(words_of(argument));
    const bool wide = take_switch(words, "/W");
    const bool paged = take_switch(words, "/P");
    if (words.size() > 1) return say(s, "Too many parameters\r\n");
    for (const std::string& word : words)
        if (word.front() == '/') return say(s, "Invalid switch - " + word + "\r\n");
    const std::string pattern = files_pattern(s, words.empty() ? "" : words.front(), true);
    const std::string directory = searched_directory(s, pattern);
    const char drive = directory.front();
    say(s, "\r\n" + volume_heading(s, drive));
    say(s, " Directory of  " + directory + "\r\n\r\n");
    const std::vector<found_file> found = find_all(s, pattern, files_and_directories);
    if (found.empty()) return say(s, "File not found\r\n");
    std::size_t lines = 4;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (wide) {
            const bool row_ends = i % 5 == 4 || i + 1 == found.size();
            say(s, padded_name(found[i].name, 8) + (row_ends ? "\r\n" : "    "));
            if (!row_ends) continue;
        } else {
            say(s, dir_line(found[i]));
        }
        if (paged && ++lines == dir_lines_per_page && i + 1 < found.size()) {
            say(s, "Strike a key when ready . . . ");
            wait_for_key(s);
            say(s, "\r\n");
            lines = 0;
        }
    }
    char line[64];
    std::snprintf(line, sizeof line, "%9u File(s) %9lu bytes free\r\n", static_cast<unsigned>(found.size()),
                  bytes_free(s, drive));
    say(s, line);
}

void command_type(shell& s, const std::string& argument) {
    const std::vector<std::string> words = words_of(argument);
    if (words.empty()) return say(s, "Required parameter missing\r\n");
    if (has_wildcard(words.front())) return say(s, "Invalid filename or file not found\r\n");
    const auto handle = open_file(s, words.front(), 0);
    if (!handle) return say(s, "File not found - " + upper(words.front()) + "\r\n");
    for (std::string chunk = read_chunk(s, *handle); !chunk.empty(); chunk = read_chunk(s, *handle)) {
        const auto end = chunk.find('\x1A');
        say(s, chunk.substr(0, end));
        if (end != std::string::npos) break;
    }
    close_file(s, *handle);
}

void command_del(shell& s, const std::string& argument) {
    const std::vector<std::string> words = words_of(argument);
    if (words.empty()) return say(s, "Required parameter missing\r\n");
    const std::string pattern = files_pattern(s, words.front(), false);
    const std::string last = pattern.substr(directory_part(pattern).size());
    if (last == "*.*" || last == "????????.???") {
        say(s, "Are you sure (Y/N)?");
        const std::optional<std::string> answer = read_line(s);
        if (!answer || upper(trim(*answer)).substr(0, 1) != "Y") return;
    }
    const std::vector<found_file> found = find_all(s, pattern, 0);
    if (found.empty()) return say(s, "File not found\r\n");
    for (const found_file& f : found) {
        cpu_regs r = call_with_path(s, 0x4100, directory_part(pattern) + f.name);
        dos(s, r);
        if (r.carry_set()) say(s, "Access denied\r\n");
    }
}

namespace {

// REN's new name for `old`: each '?' of the template keeps the old name's character there, a
// '*' keeps the rest of that part.
std::string renamed(const std::string& old, const std::string& name_template) {
    const auto split = [](const std::string& text) {
        const auto dot = text.find('.');
        return std::pair{text.substr(0, dot), dot == std::string::npos ? "" : text.substr(dot + 1)};
    };
    const auto [old_name, old_extension] = split(old);
    const auto [new_name, new_extension] = split(upper(name_template));
    const auto apply = [](const std::string& from, const std::string& with) {
        std::string out;
        for (std::size_t i = 0; i < with.size(); ++i) {
            if (with[i] == '*') return out + (i < from.size() ? from.substr(i) : "");
            if (with[i] != '?')
                out.push_back(with[i]);
            else if (i < from.size())
                out.push_back(from[i]);
        }
        return out;
    };
    const std::string extension = apply(old_extension, new_extension);
    return apply(old_name, new_name) + (extension.empty() ? "" : "." + extension);
}

}  // namespace

void command_ren(shell& s, const std::string& argument) {
    const std::vector<std::string> words = words_of(argument);
    if (words.size() < 2) return say(s, "Invalid number of parameters\r\n");
    if (!directory_part(words[1]).empty()) return say(s, "Invalid parameter\r\n");
    const std::string directory = directory_part(words[0]);
    const std::vector<found_file> found = find_all(s, words[0], 0);
    bool failed = found.empty();
    for (const found_file& f : found) {
        cpu_regs r = call_with_path(s, 0x5600, directory + f.name);
        write_asciiz(s.p.m.mem, s.p.psp, shell_work_area::line_buffer, directory + renamed(f.name, words[1]));
        r.di = shell_work_area::line_buffer;
        dos(s, r);
        failed = failed || r.carry_set();
    }
    if (failed) say(s, "Duplicate file name or File not found\r\n");
}

void command_md(shell& s, const std::string& argument) {
    const std::vector<std::string> words = words_of(argument);
    if (words.empty()) return say(s, "Required parameter missing\r\n");
    cpu_regs r = call_with_path(s, 0x3900, words.front());
    dos(s, r);
    if (r.carry_set()) say(s, "Unable to create directory\r\n");
}

void command_rd(shell& s, const std::string& argument) {
    const std::vector<std::string> words = words_of(argument);
    if (words.empty()) return say(s, "Required parameter missing\r\n");
    cpu_regs r = call_with_path(s, 0x3A00, words.front());
    dos(s, r);
    if (r.carry_set()) say(s, "Invalid path, not directory,\r\nor directory not empty\r\n");
}

void command_cd(shell& s, const std::string& argument) {
    const std::vector<std::string> words = words_of(argument);
    if (words.empty()) return say(s, current_directory(s) + "\r\n");
    const std::string& target = words.front();
    if (target.size() == 2 && target[1] == ':') {
        // "CD A:": that drive's current directory.
        cpu_regs r = call(s, 0x4700);
        r.set_dl(static_cast<std::uint8_t>(upper(target)[0] - 'A' + 1));
        r.si = shell_work_area::path_buffer;
        dos(s, r);
        if (r.carry_set()) return say(s, "Invalid drive specification\r\n");
        return say(s,
                   upper(target) + "\\" + read_asciiz(s.p.m.mem, s.p.psp, shell_work_area::path_buffer, 64) + "\r\n");
    }
    cpu_regs r = call_with_path(s, 0x3B00, target);
    dos(s, r);
    if (r.carry_set()) say(s, "Invalid directory\r\n");
}

void command_vol(shell& s, const std::string& argument) {
    const std::vector<std::string> words = words_of(argument);
    char drive = current_drive(s);
    if (!words.empty()) {
        if (words.front().size() != 2 || words.front()[1] != ':') return say(s, "Invalid drive specification\r\n");
        drive = upper(words.front())[0];
    }
    say(s, "\r\n" + volume_heading(s, drive));
}

}  // namespace t1400::command
