#include "app/piped_input.h"

#include <cstdio>

#include "t1400/views/cp437.h"
#include "terminal/key_decoder.h"

namespace app {

namespace {

// A UTF-8 character: its lead byte's length, each following byte a continuation byte.
bool is_utf8_character(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length != bytes.size()) return false;
    for (const char ch : bytes.substr(1))
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) return false;
    return true;
}

std::string refused_text(std::string_view refused) {
    if (is_utf8_character(refused))
        return "'" + std::string(refused) + "', which the laptop's character set (code page 437) does not have";
    char byte[24];
    std::snprintf(byte, sizeof byte, "the byte %02Xh", static_cast<unsigned>(static_cast<unsigned char>(refused[0])));
    return std::string(byte) + ", which is not UTF-8";
}

}  // namespace

piped_input::piped_input(std::function<long(int timeout_ms, std::string& into)> read_more)
    : read_more_(std::move(read_more)) {}

int piped_input::next_byte(int timeout_ms) {
    for (;;) {
        if (typed_at_ < typed_.size()) return static_cast<unsigned char>(typed_[typed_at_++]);
        if (ended_) return t1400::byte_stream_end;
        if (const std::size_t end = unread_.find('\n'); end != std::string::npos) {
            type_line(std::string_view(unread_).substr(0, end + 1));
            unread_.erase(0, end + 1);
            continue;
        }
        const long got = read_more_(timeout_ms, unread_);
        if (got < 0) return t1400::byte_stream_timeout;
        if (got == 0) {
            ended_ = true;
            if (!unread_.empty()) type_line(unread_);
            unread_.clear();
        }
    }
}

void piped_input::type_line(std::string_view utf8) {
    ++lines_;
    std::string refused;
    typed_at_ = 0;
    if (std::optional<std::string> dos = t1400::utf8_to_cp437(utf8, refused)) {
        typed_ = std::move(*dos);
        return;
    }
    typed_.clear();
    ended_ = true;
    refusal_ = "line " + std::to_string(lines_) + " of standard input holds " + refused_text(refused);
}

}  // namespace app
