// Hidden, system and archive bits of a host file, kept where Samba keeps them: the extended
// attribute user.DOSATTRIB. Samba writes it either as text, "0x" and the attribute in hex
// ("0x22"), or (3.x/4.x) as a binary record whose first field is that same text ended by a
// zero byte; reading the leading text therefore serves every form. We write the text form
// (no zero byte), which replaces a binary record and the times Samba kept in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace t1400 {

constexpr const char* dosattrib_name = "user.DOSATTRIB";

// The attribute byte of a user.DOSATTRIB value, or nothing for a value of no known form.
std::optional<std::uint8_t> parse_dosattrib(std::string_view value);

// The value we write: "0x" and the byte in lower-case hex, as Samba writes it.
std::string dosattrib_text(std::uint8_t attributes);

// The value of the host entry at `path` (never following a last symlink); absent when the
// entry has none or its filesystem keeps no extended attributes.
std::optional<std::uint8_t> read_dosattrib(const std::string& path);

// Writes the value; false when the filesystem refuses extended attributes.
bool write_dosattrib(const std::string& path, std::uint8_t attributes);

}  // namespace t1400
