// 29h: a file name from a command line into an FCB's drive, name and extension.
#include <string_view>

#include "t1400/dos/files.h"
#include "t1400/drives/dos_name.h"
#include "t1400/drives/drive.h"
#include "t1400/machine.h"

namespace t1400::file_functions {

namespace {

namespace option {
constexpr std::uint8_t skip_separator = 0x01;
constexpr std::uint8_t keep_drive = 0x02;
constexpr std::uint8_t keep_name = 0x04;
constexpr std::uint8_t keep_extension = 0x08;
}  // namespace option

constexpr std::string_view leading_separators = ":<|>+=;, \t";
constexpr std::string_view terminators = ".\"/\\[]:<|>+=;, ";

bool is_blank(std::uint8_t ch) { return ch == ' ' || ch == '\t'; }
bool is_terminator(std::uint8_t ch) {
    return ch < 0x20 || terminators.find(static_cast<char>(ch)) != std::string_view::npos;
}
std::uint8_t upper(std::uint8_t ch) { return static_cast<std::uint8_t>(dos_upper(static_cast<char>(ch))); }

// The text runs on inside DS, past FFFFh to 0000h. DOS would go round a segment of blanks, or
// of name characters, for ever; the machine stops each scan after one round.
constexpr unsigned segment_round = 0x10000;

struct parse_state {
    machine& m;
    segment_t text_segment;
    offset_t at;
    bool wildcards = false;

    std::uint8_t peek(unsigned ahead = 0) const { return m.mem.read8(text_segment, static_cast<offset_t>(at + ahead)); }
    void skip_blanks() {
        for (unsigned n = 0; n < segment_round && is_blank(peek()); ++n) ++at;
    }
};

// A name or extension field: typed characters upper-cased, '*' fills the rest with '?',
// characters past the field's width consumed and dropped. An empty field leaves the FCB alone.
void parse_field(parse_state& s, linear_t field, unsigned width) {
    unsigned filled = 0;
    bool typed = false;
    for (unsigned n = 0; n < segment_round && !is_terminator(s.peek()); ++n) {
        const std::uint8_t ch = s.peek();
        typed = true;
        ++s.at;
        if (ch == '*') {
            s.wildcards = true;
            for (; filled < width; ++filled) s.m.mem.write8(field + filled, '?');
            continue;
        }
        if (filled == width) continue;
        if (ch == '?') s.wildcards = true;
        s.m.mem.write8(field + filled++, upper(ch));
    }
    if (typed)
        for (; filled < width; ++filled) s.m.mem.write8(field + filled, ' ');
}

}  // namespace

// AL = options, DS:SI = text, ES:DI = FCB. AL = 0 plain, 1 wildcards, FFh invalid drive;
// SI = the first character after the name.
void parse_file_name(machine& m, cpu_regs& r) {
    const std::uint8_t options = r.al();
    const linear_t fcb = to_linear(r.es, r.di);
    for (linear_t i = 0x0C; i < 0x10; ++i) m.mem.write8(fcb + i, 0);
    if (!(options & option::keep_name))
        for (linear_t i = 1; i <= 8; ++i) m.mem.write8(fcb + i, ' ');
    if (!(options & option::keep_extension))
        for (linear_t i = 9; i <= 11; ++i) m.mem.write8(fcb + i, ' ');

    parse_state s{m, r.ds, r.si};
    s.skip_blanks();
    if ((options & option::skip_separator) &&
        leading_separators.find(static_cast<char>(s.peek())) != std::string_view::npos) {
        ++s.at;
        s.skip_blanks();
    }
    bool drive_valid = true;
    if (s.peek(1) == ':') {
        const std::uint8_t letter = upper(s.peek());
        const auto drive_byte = static_cast<std::uint8_t>(letter - '@');
        m.mem.write8(fcb, drive_byte);
        drive_valid = letter >= 'A' && letter <= 'Z' && drive_by_number(m, static_cast<std::uint8_t>(drive_byte - 1));
        s.at = static_cast<offset_t>(s.at + 2);
    } else if (!(options & option::keep_drive)) {
        m.mem.write8(fcb, 0);
    }
    parse_field(s, fcb + 1, 8);
    if (s.peek() == '.') {
        ++s.at;
        parse_field(s, fcb + 9, 3);
    }
    r.si = s.at;
    r.set_al(!drive_valid ? 0xFF : s.wildcards ? 0x01 : 0x00);
}

}  // namespace t1400::file_functions
