#include "t1400/views/console_font.h"

#include <zlib.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "t1400/views/cp437.h"

namespace t1400 {

namespace {

constexpr std::uint8_t psf1_magic[] = {0x36, 0x04};
constexpr std::uint8_t psf1_512_glyphs = 0x01;
constexpr std::uint8_t psf1_unicode_table = 0x02;
constexpr std::uint16_t table_sequence_start = 0xFFFE;
constexpr std::uint16_t table_glyph_end = 0xFFFF;

std::vector<std::uint8_t> read_gzip_file(const std::string& path) {
    const std::unique_ptr<gzFile_s, decltype(&gzclose)> file(gzopen(path.c_str(), "rb"), gzclose);
    if (!file) return {};
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (int n; (n = gzread(file.get(), chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    return bytes;
}

// The code point of a UTF-8 character of the glyph table.
char32_t code_point(std::string_view utf8) {
    const auto lead = static_cast<unsigned char>(utf8[0]);
    if (lead < 0x80) return lead;
    const unsigned length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t point = lead & (0x7F >> length);
    for (unsigned i = 1; i < length && i < utf8.size(); ++i) point = point << 6 | (utf8[i] & 0x3F);
    return point;
}

std::runtime_error unusable(const std::string& path, const std::string& why) {
    return std::runtime_error("t1400: the console font " + path + " " + why +
                              "; Debian's console-data package brings it (apt-get install console-data)");
}

// The font file's bytes, checked to be a PSF version 1 font with glyphs of 8 rows at least.
std::vector<std::uint8_t> read_psf1(const std::string& path) {
    std::vector<std::uint8_t> bytes = read_gzip_file(path);
    if (bytes.empty()) throw unusable(path, "cannot be read");
    if (bytes.size() < 4 || bytes[0] != psf1_magic[0] || bytes[1] != psf1_magic[1])
        throw unusable(path, "is not a PSF console font");
    const unsigned count = bytes[2] & psf1_512_glyphs ? 512 : 256;
    if (bytes[3] < glyph_rows || bytes.size() < 4 + std::size_t{count} * bytes[3])
        throw unusable(path, "has no 8-row glyphs");
    return bytes;
}

}  // namespace

console_font read_code_page_font(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_psf1(path);
    const unsigned height = bytes[3];
    console_font font;
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned row = 0; row < glyph_rows; ++row) font.glyphs[byte][row] = bytes[4 + byte * height + row];
    return font;
}

console_font read_console_font(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_psf1(path);
    const std::uint8_t mode = bytes[2];
    const unsigned height = bytes[3];
    const unsigned count = mode & psf1_512_glyphs ? 512 : 256;
    const std::size_t table_at = 4 + std::size_t{count} * height;
    if (!(mode & psf1_unicode_table)) throw unusable(path, "has no Unicode table");

    std::map<char32_t, unsigned> glyph_of;
    unsigned glyph = 0;
    for (std::size_t at = table_at; at + 1 < bytes.size() && glyph < count; at += 2) {
        const auto entry = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
        if (entry == table_glyph_end) {
            ++glyph;
        } else if (entry == table_sequence_start) {  // combining sequences follow: none is a CP437 glyph
            while (at + 3 < bytes.size() && !(bytes[at + 2] == 0xFF && bytes[at + 3] == 0xFF)) at += 2;
        } else {
            glyph_of.emplace(entry, glyph);
        }
    }

    console_font font;
    for (unsigned byte = 1; byte < 256; ++byte) {
        const auto found = glyph_of.find(code_point(cp437_glyph(static_cast<std::uint8_t>(byte))));
        if (found == glyph_of.end()) continue;  // shown blank
        for (unsigned row = 0; row < glyph_rows; ++row)
            font.glyphs[byte][row] = bytes[4 + found->second * height + row];
    }
    return font;
}

}  // namespace t1400
