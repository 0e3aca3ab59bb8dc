// The country DOS formats for: the United States (country 1) in code page 437, with no
// COUNTRY= or NLSFUNC to choose another. Country information (38h), extended country
// information (65h) and the code page (66h); the tables they point at live behind DOS's entry
// points, with the case map routine that 38h's information names.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "t1400/dos/dos_tables.h"
#include "t1400/dos/errors.h"
#include "t1400/dos/functions.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

using layout::dos_code_segment;
using layout::dos_country_tables;

constexpr std::uint16_t united_states = 1;
constexpr std::uint16_t code_page = 437;
constexpr std::uint16_t current = 0xFFFF;
constexpr std::uint16_t invalid_country = dos_error::file_not_found;  // 38h and 65h say so with 02h
constexpr offset_t country_information_size = 0x22;

// Where the tables lie, each with its size word first.
constexpr offset_t case_map_routine = dos_country_tables;
constexpr offset_t upper_case_table = dos_country_tables + 0x10;
constexpr offset_t file_name_upper_case_table = upper_case_table + 2 + 0x80;
constexpr offset_t file_name_terminators = file_name_upper_case_table + 2 + 0x80;
constexpr offset_t collating_table = file_name_terminators + 0x20;

// Code page 437's letters from 80h up in upper case: those with no accented capital of their
// own lose the accent.
constexpr std::array<std::uint8_t, 0x26> upper_case_from_80 = {
    0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F, 0x90, 0x92, 0x92,
    0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5,
};

std::uint8_t upper_case(unsigned ch) {
    if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 'a' + 'A');
    if (ch >= 0x80 && ch < 0x80 + upper_case_from_80.size()) return upper_case_from_80[ch - 0x80];
    return static_cast<std::uint8_t>(ch);
}

// Sorting ignores case, and an accented letter sorts with its letter.
std::uint8_t collating_weight(unsigned ch) {
    constexpr std::string_view letters_from_80 = "CUEAAAACEEEIIIAAEAAOOOUUYOU";
    if (ch >= 0x80 && ch < 0x80 + letters_from_80.size()) return static_cast<std::uint8_t>(letters_from_80[ch - 0x80]);
    if (ch >= 0xA0 && ch <= 0xA5) return static_cast<std::uint8_t>(std::string_view("AIOUNN")[ch - 0xA0]);
    return ch < 0x80 ? upper_case(ch) : static_cast<std::uint8_t>(ch);
}

void write_code_bytes(machine& m, offset_t at, std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) m.mem.write8(dos_code_segment, at++, b);
}

void write_upper_case_table(machine& m, offset_t at) {
    m.mem.write16(dos_code_segment, at, 0x80);
    for (unsigned ch = 0x80; ch < 0x100; ++ch)
        m.mem.write8(dos_code_segment, static_cast<offset_t>(at + 2 + ch - 0x80), upper_case(ch));
}

// The 34 bytes of 38h: month-day-year dates with '-', "$" before the amount with no blank, two
// decimals, a 12-hour clock, and the case map routine's address.
std::array<std::uint8_t, country_information_size> country_information_bytes() {
    std::array<std::uint8_t, country_information_size> info{};
    info[0x02] = '$';
    info[0x07] = ',';
    info[0x09] = '.';
    info[0x0B] = '-';
    info[0x0D] = ':';
    info[0x10] = 2;
    info[0x12] = static_cast<std::uint8_t>(case_map_routine);
    info[0x13] = static_cast<std::uint8_t>(case_map_routine >> 8);
    info[0x14] = static_cast<std::uint8_t>(dos_code_segment);
    info[0x15] = static_cast<std::uint8_t>(dos_code_segment >> 8);
    info[0x16] = ',';
    return info;
}

void write_bytes_at(machine& m, segment_t segment, offset_t at, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) m.mem.write8(segment, static_cast<offset_t>(at + i), bytes[i]);
}

bool known_country(std::uint16_t country) { return country == united_states || country == current; }

// AL = 0: the current country; 1-FEh that country, FFh the one in BX. DX = FFFFh sets it instead.
void country_information(machine& m, cpu_regs& r) {
    const std::uint16_t country = r.al() == 0 ? current : r.al() == 0xFF ? r.bx : r.al();
    if (!known_country(country)) return fail(r, invalid_country);
    if (r.dx != 0xFFFF) {
        const auto info = country_information_bytes();
        write_bytes_at(m, r.ds, r.dx, info.data(), info.size());
    }
    r.bx = united_states;
    succeed(r);
}

// A pointer to one of the tables: the information's number, then the table's address.
void table_pointer(machine& m, const cpu_regs& r, offset_t table) {
    m.mem.write8(r.es, r.di, r.al());
    m.mem.write16(r.es, static_cast<offset_t>(r.di + 1), table);
    m.mem.write16(r.es, static_cast<offset_t>(r.di + 3), dos_code_segment);
}

void extended_country_information(machine& m, cpu_regs& r) {
    if (!known_country(r.dx) || (r.bx != code_page && r.bx != current)) return fail(r, invalid_country);
    if (r.cx < 5) return fail(r, dos_error::invalid_function);
    offset_t table = 0;
    switch (r.al()) {
        case 0x01: {
            // The number, the size of the rest, country, code page, then 38h's information.
            std::array<std::uint8_t, 7 + country_information_size> info{
                0x01, 4 + country_information_size, 0, united_states, 0, code_page & 0xFF, code_page >> 8};
            const auto country = country_information_bytes();
            std::copy(country.begin(), country.end(), info.begin() + 7);
            const std::size_t size = std::min<std::size_t>(r.cx, info.size());
            write_bytes_at(m, r.es, r.di, info.data(), size);
            r.cx = static_cast<std::uint16_t>(size);
            return succeed(r);
        }
        case 0x02:
            table = upper_case_table;
            break;
        case 0x04:
            table = file_name_upper_case_table;
            break;
        case 0x05:
            table = file_name_terminators;
            break;
        case 0x06:
            table = collating_table;
            break;
        default:
            return fail(r, dos_error::invalid_function);
    }
    table_pointer(m, r, table);
    r.cx = 5;
    succeed(r);
}

// Another code page needs NLSFUNC, which is not loaded.
void global_code_page(machine&, cpu_regs& r) {
    switch (r.al()) {
        case 0x01:
            r.bx = code_page;
            r.dx = code_page;
            return succeed(r);
        case 0x02:
            if (r.bx == code_page) return succeed(r);
            return fail(r, dos_error::invalid_function);
        default:
            return fail(r, dos_error::invalid_function);
    }
}

}  // namespace

void build_country_tables(machine& m) {
    // AL from 80h up through the upper case table: CMP AL,80h; JB done; PUSH BX;
    // MOV BX,table-80h; CS: XLAT; POP BX; done: RETF.
    const auto base = static_cast<std::uint16_t>(upper_case_table + 2 - 0x80);
    write_code_bytes(m, case_map_routine,
                     {0x3C, 0x80, 0x72, 0x07, 0x53, 0xBB, static_cast<std::uint8_t>(base),
                      static_cast<std::uint8_t>(base >> 8), 0x2E, 0xD7, 0x5B, 0xCB});
    write_upper_case_table(m, upper_case_table);
    write_upper_case_table(m, file_name_upper_case_table);
    constexpr std::string_view terminators = ".\"/\\[]:|<>+=;,";
    m.mem.write16(dos_code_segment, file_name_terminators, static_cast<std::uint16_t>(8 + terminators.size()));
    write_code_bytes(m, static_cast<offset_t>(file_name_terminators + 2),
                     {0x01, 0x00, 0xFF, 0x00, 0x00, 0x20, 0x02, static_cast<std::uint8_t>(terminators.size())});
    write_text(m.mem, dos_code_segment, static_cast<offset_t>(file_name_terminators + 10), terminators);
    m.mem.write16(dos_code_segment, collating_table, 0x100);
    for (unsigned ch = 0; ch < 0x100; ++ch)
        m.mem.write8(dos_code_segment, static_cast<offset_t>(collating_table + 2 + ch), collating_weight(ch));
}

void install_country_functions(dos_function_table& table) {
    table[0x38] = country_information;
    table[0x65] = extended_country_information;
    table[0x66] = global_code_page;
}

}  // namespace t1400
