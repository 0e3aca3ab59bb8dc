#include "t1400/drives/dos_attrib.h"

#include <sys/xattr.h>

#include <cstdio>

namespace t1400 {

namespace {

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::uint8_t> parse_dosattrib(std::string_view value) {
    if (!value.starts_with("0x") && !value.starts_with("0X")) return std::nullopt;
    unsigned attributes = 0;
    std::size_t digits = 0;
    for (std::size_t i = 2; i < value.size() && hex_digit(value[i]) >= 0; ++i, ++digits)
        attributes = (attributes << 4 | static_cast<unsigned>(hex_digit(value[i]))) & 0xFFFFu;
    if (digits == 0) return std::nullopt;
    return static_cast<std::uint8_t>(attributes);
}

std::string dosattrib_text(std::uint8_t attributes) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%x", attributes);
    return text;
}

std::optional<std::uint8_t> read_dosattrib(const std::string& path) {
    char value[256];
    const ssize_t length = lgetxattr(path.c_str(), dosattrib_name, value, sizeof value);
    if (length <= 0) return std::nullopt;
    return parse_dosattrib({value, static_cast<std::size_t>(length)});
}

bool write_dosattrib(const std::string& path, std::uint8_t attributes) {
    const std::string text = dosattrib_text(attributes);
    return lsetxattr(path.c_str(), dosattrib_name, text.data(), text.size(), 0) == 0;
}

}  // namespace t1400
