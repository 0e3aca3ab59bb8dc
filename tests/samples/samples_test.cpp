// The assembled programs of drive A:\SAMPLES and the test fixtures, read as exec reads them:
// names, kinds and the MZ header fields that decide how a program is loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "fixtures/fixture_programs.h"
#include "samples/sample_programs.h"
#include "support/golden.h"

namespace {

struct program_file {
    std::string dos_name;
    std::span<const unsigned char> bytes;
};

template <typename Record>
std::vector<program_file> program_files(std::span<const Record> records) {
    std::vector<program_file> files;
    for (const Record& record : records) files.push_back({record.dos_name, {record.bytes, record.size}});
    return files;
}

std::vector<program_file> every_program_file() {
    std::vector<program_file> files = program_files(samples::sample_programs());
    for (program_file& file : program_files(fixtures::fixture_programs())) files.push_back(file);
    return files;
}

std::uint16_t word_at(std::span<const unsigned char> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

bool has_mz_signature(std::span<const unsigned char> bytes) {
    return bytes.size() >= 2 && ((bytes[0] == 'M' && bytes[1] == 'Z') || (bytes[0] == 'Z' && bytes[1] == 'M'));
}

bool has_extension(const std::string& dos_name, const std::string& extension) {
    return dos_name.size() > 4 && dos_name.substr(dos_name.size() - 4) == extension;
}

struct relocation {
    std::uint16_t offset;
    std::uint16_t segment;
};

struct mz_header {
    std::uint16_t last_page_bytes, pages, header_paragraphs, minalloc, maxalloc, ss, sp, ip, cs;
    std::vector<relocation> relocations;
};

constexpr std::size_t formatted_header_bytes = 0x1C;

mz_header read_mz_header(std::span<const unsigned char> bytes) {
    mz_header h{
        word_at(bytes, 0x02), word_at(bytes, 0x04), word_at(bytes, 0x08), word_at(bytes, 0x0A), word_at(bytes, 0x0C),
        word_at(bytes, 0x0E), word_at(bytes, 0x10), word_at(bytes, 0x14), word_at(bytes, 0x16), {}};
    const std::uint16_t table = word_at(bytes, 0x18);
    for (std::uint16_t i = 0; i < word_at(bytes, 0x06); ++i)
        h.relocations.push_back({word_at(bytes, table + 4u * i), word_at(bytes, table + 4u * i + 2)});
    return h;
}

std::size_t header_bytes(const mz_header& h) { return h.header_paragraphs * std::size_t{16}; }

// The file size the page fields claim (a last page count of 0 means a full page).
std::size_t claimed_file_bytes(const mz_header& h) {
    return h.pages * std::size_t{512} - (h.last_page_bytes == 0 ? 0 : 512 - h.last_page_bytes);
}

// The image as exec sizes its block: whole pages less the header; the last-page count is ignored.
std::size_t exec_image_bytes(const mz_header& h) { return h.pages * std::size_t{512} - header_bytes(h); }

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", value);
    return text;
}

std::string describe(const program_file& file) {
    std::string line =
        file.dos_name + std::string(13 - file.dos_name.size(), ' ') + std::to_string(file.bytes.size()) + " bytes";
    if (!has_mz_signature(file.bytes)) return line + "\n";
    const mz_header h = read_mz_header(file.bytes);
    line += ", header " + std::to_string(h.header_paragraphs) + " paragraphs, " + std::to_string(h.pages) +
            " pages (last " + std::to_string(h.last_page_bytes) + " bytes), minalloc " + hex4(h.minalloc) +
            ", maxalloc " + hex4(h.maxalloc) + ", SS:SP " + hex4(h.ss) + ":" + hex4(h.sp) + ", CS:IP " + hex4(h.cs) +
            ":" + hex4(h.ip) + ", relocations";
    for (const relocation& r : h.relocations) line += " " + hex4(r.segment) + ":" + hex4(r.offset);
    return line + "\n";
}

template <typename Record>
std::string describe_all(std::span<const Record> records) {
    std::string text;
    for (const program_file& file : program_files(records)) text += describe(file);
    return text;
}

// The fixture whose header claims more than its file holds, so that exec fails reading it.
const std::string truncated_exe = "EXESHORT.EXE";

TEST(sample_programs, listing_matches_the_golden_file) {
    test_support::expect_golden(describe_all(samples::sample_programs()), "samples/golden/sample_programs.txt");
}

TEST(fixture_programs, listing_matches_the_golden_file) {
    test_support::expect_golden(describe_all(fixtures::fixture_programs()), "samples/golden/fixture_programs.txt");
}

TEST(program_files, names_are_unique_upper_case_eight_dot_three) {
    std::set<std::string> seen;
    for (const program_file& file : every_program_file()) {
        const std::size_t dot = file.dos_name.find('.');
        EXPECT_TRUE(dot >= 1 && dot <= 8 && file.dos_name.size() - dot - 1 == 3) << file.dos_name;
        for (char c : file.dos_name)
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.') << file.dos_name;
        EXPECT_TRUE(seen.insert(file.dos_name).second) << file.dos_name << " twice";
    }
}

TEST(program_files, extension_matches_what_exec_sees) {
    // Exec looks only at the signature; a .COM that began with "MZ" would load as an .EXE.
    for (const program_file& file : every_program_file()) {
        ASSERT_TRUE(has_extension(file.dos_name, ".COM") || has_extension(file.dos_name, ".EXE")) << file.dos_name;
        EXPECT_EQ(has_extension(file.dos_name, ".EXE"), has_mz_signature(file.bytes)) << file.dos_name;
        EXPECT_FALSE(file.bytes.empty()) << file.dos_name;  // exec fails an empty file with 0Bh
    }
}

TEST(exe_programs, page_fields_give_the_file_size) {
    for (const program_file& file : every_program_file()) {
        if (!has_mz_signature(file.bytes)) continue;
        const mz_header h = read_mz_header(file.bytes);
        EXPECT_LE(formatted_header_bytes + 4 * h.relocations.size(), header_bytes(h)) << file.dos_name;
        EXPECT_LT(h.last_page_bytes, 512) << file.dos_name;
        if (file.dos_name == truncated_exe)
            EXPECT_GE(claimed_file_bytes(h), file.bytes.size() + 512) << "exec must come 512 bytes short";
        else
            EXPECT_EQ(claimed_file_bytes(h), file.bytes.size()) << file.dos_name;
    }
}

TEST(exe_programs, relocations_patch_segment_operands_inside_the_image) {
    for (const program_file& file : every_program_file()) {
        if (!has_mz_signature(file.bytes)) continue;
        const mz_header h = read_mz_header(file.bytes);
        const std::size_t image_in_file = file.bytes.size() - header_bytes(h);
        EXPECT_FALSE(h.relocations.empty()) << file.dos_name;
        for (const relocation& r : h.relocations) {
            const std::size_t at = r.segment * std::size_t{16} + r.offset;
            ASSERT_LE(at + 2, image_in_file) << file.dos_name;
            // Every relocated word is the operand of a MOV r16, imm16 and names a segment of the image.
            const unsigned char opcode = file.bytes[header_bytes(h) + at - 1];
            EXPECT_TRUE(opcode >= 0xB8 && opcode <= 0xBF) << file.dos_name << " at " << hex4(r.offset);
            EXPECT_LT(word_at(file.bytes, header_bytes(h) + at) * std::size_t{16}, image_in_file) << file.dos_name;
        }
    }
}

TEST(exe_programs, entry_point_and_stack_lie_in_the_loaded_program) {
    for (const program_file& file : every_program_file()) {
        if (!has_mz_signature(file.bytes) || file.dos_name == truncated_exe) continue;
        const mz_header h = read_mz_header(file.bytes);
        const std::size_t image_in_file = file.bytes.size() - header_bytes(h);
        EXPECT_LT(h.cs * std::size_t{16} + h.ip, image_in_file) << file.dos_name;
        // Loaded high (maxalloc 0), the image ends at the top of its block: nothing lies beyond it.
        const std::size_t beyond_image = h.maxalloc == 0 ? 0 : h.minalloc * std::size_t{16};
        EXPECT_LE(h.ss * std::size_t{16} + h.sp, exec_image_bytes(h) + beyond_image) << file.dos_name;
        EXPECT_EQ(h.sp % 2, 0) << file.dos_name;
    }
}

}  // namespace
