#include "t1400/host/key_decoder.h"

#include <array>
#include <deque>
#include <memory>
#include <utility>

#include "t1400/host/cp437.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr char escape = '\x1B';
// A terminal sends a key's sequence at once; bytes further apart are keys of their own.
constexpr int sequence_gap_ms = 30;
constexpr std::uint16_t enter_key = 0x1C0D;
constexpr std::uint16_t backspace_key = 0x0E08;
constexpr std::uint16_t tab_key = 0x0F09;
constexpr std::uint16_t escape_key = 0x011B;

// Scan codes of the US keyboard's keys, by the character each gives with or without Shift.
constexpr std::uint8_t scan_code_of(char ch) {
    constexpr std::string_view rows[] = {
        "1234567890-=", "!@#$%^&*()_+",   // 02h-0Dh
        "qwertyuiop[]", "QWERTYUIOP{}",   // 10h-1Bh
        "asdfghjkl;'`", "ASDFGHJKL:\"~",  // 1Eh-29h
        "\\zxcvbnm,./", "|ZXCVBNM<>?",    // 2Bh-35h
    };
    constexpr std::uint8_t first_scan[] = {0x02, 0x02, 0x10, 0x10, 0x1E, 0x1E, 0x2B, 0x2B};
    if (ch == ' ') return 0x39;
    for (std::size_t row = 0; row < std::size(rows); ++row)
        if (const auto at = rows[row].find(ch); at != std::string_view::npos)
            return static_cast<std::uint8_t>(first_scan[row] + at);
    return 0;
}

constexpr std::uint16_t with_scan(std::uint8_t scan, std::uint8_t character) {
    return static_cast<std::uint16_t>(scan << 8 | character);
}

bool is_letter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// A control byte is Ctrl with the key of its letter (or of [ \ ] 6 -); Ctrl-H, Ctrl-I and
// Ctrl-M are what terminals send for Backspace, Tab and Enter, and DEL is Backspace too.
std::uint16_t key_of_byte(std::uint8_t byte) {
    switch (byte) {
        case 0x00:
            return 0x0300;  // Ctrl-2 (Ctrl-@): no character
        case 0x08:
        case 0x7F:
            return backspace_key;
        case 0x09:
            return tab_key;
        case 0x0D:
            return enter_key;
        case 0x1B:
            return escape_key;
        case 0x1E:
            return with_scan(0x07, byte);  // Ctrl-6
        case 0x1F:
            return with_scan(0x0C, byte);  // Ctrl-minus
        default:
            break;
    }
    if (byte < 0x20) return with_scan(scan_code_of(static_cast<char>(byte | 0x60)), byte);
    if (byte < 0x80) return with_scan(scan_code_of(static_cast<char>(byte)), byte);
    return byte;  // a code page 437 character: typed with Alt and the keypad, no scan code
}

// Alt with a letter or a digit: the key's scan code and no character (Alt-1 to Alt-0 are 78h-81h).
std::uint16_t alt_key(char ch) {
    if (is_digit(ch)) return with_scan(static_cast<std::uint8_t>(ch == '0' ? 0x81 : 0x77 + (ch - '0')), 0);
    return with_scan(scan_code_of(ch), 0);
}

std::size_t utf8_length(std::uint8_t lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;  // a stray continuation byte: taken alone and dropped
}

// The length of an ECMA-48 control sequence (ESC [ ... final, or ESC O x) at the start of
// `bytes`, 0 while it is incomplete.
std::size_t control_sequence_length(std::string_view bytes) {
    if (bytes[1] == 'O') return bytes.size() >= 3 ? 3 : 0;
    for (std::size_t at = 2; at < bytes.size(); ++at) {
        const auto ch = static_cast<unsigned char>(bytes[at]);
        if (ch >= 0x40 && ch <= 0x7E) return at + 1;
        if (ch < 0x20 || ch > 0x3F) return at;  // broken off: drop what came so far
    }
    return 0;
}

struct sequence_match {
    const key_sequence* whole = nullptr;  // the longest sequence the bytes start with
    bool longer_possible = false;         // the bytes are the start of a longer one
};

sequence_match match_sequence(const std::vector<key_sequence>& sequences, std::string_view bytes) {
    sequence_match match;
    for (const key_sequence& s : sequences) {
        if (s.bytes.empty()) continue;
        if (bytes.starts_with(s.bytes)) {
            if (!match.whole || s.bytes.size() > match.whole->bytes.size()) match.whole = &s;
        } else if (s.bytes.starts_with(bytes)) {
            match.longer_possible = true;
        }
    }
    return match;
}

// Takes the keys from the front of the pending bytes. Unless `ended`, a start that may still
// grow into a longer sequence waits.
std::vector<std::uint16_t> take_keys(key_decoder& decoder, bool ended) {
    std::vector<std::uint16_t> keys;
    std::string& pending = decoder.pending;
    while (!pending.empty()) {
        const auto lead = static_cast<std::uint8_t>(pending[0]);
        std::size_t used = 1;
        if (lead >= 0x80) {
            used = utf8_length(lead);
            if (pending.size() < used) {
                if (!ended) break;
                used = pending.size();
            } else if (const auto byte = cp437_byte(std::string_view(pending).substr(0, used))) {
                keys.push_back(*byte);
            }
        } else if (lead != static_cast<std::uint8_t>(escape)) {
            keys.push_back(key_of_byte(lead));
        } else {
            const sequence_match match = match_sequence(decoder.sequences, pending);
            if (match.longer_possible && !ended) break;
            const std::size_t control =
                pending.size() >= 2 && (pending[1] == '[' || pending[1] == 'O') ? control_sequence_length(pending) : 0;
            if (match.whole) {
                keys.push_back(match.whole->bios_key);
                used = match.whole->bytes.size();
            } else if (pending.size() == 1 || (control == 0 && (pending[1] == '[' || pending[1] == 'O'))) {
                if (!ended) break;
                keys.push_back(escape_key);
            } else if (control > 0) {
                used = control;  // a key this terminal's entry does not name: dropped, not typed
            } else if (is_letter(pending[1]) || is_digit(pending[1])) {
                keys.push_back(alt_key(pending[1]));
                used = 2;
            } else {
                keys.push_back(escape_key);
            }
        }
        pending.erase(0, used);
    }
    return keys;
}

}  // namespace

std::vector<std::uint16_t> decode_terminal_keys(key_decoder& decoder, std::string_view bytes) {
    decoder.pending += bytes;
    return take_keys(decoder, false);
}

std::vector<std::uint16_t> flush_terminal_keys(key_decoder& decoder) { return take_keys(decoder, true); }

std::optional<std::uint16_t> key_from_pipe_byte(std::uint8_t byte) {
    switch (byte) {
        case '\n':
            return enter_key;
        case '\r':
            return std::nullopt;
        case 0x03:
        case 0x08:
        case 0x09:
        case 0x1B:
            return key_of_byte(byte);
        default:
            return byte;
    }
}

std::function<host_key(int timeout_ms)> keys_from_bytes(std::function<int(int timeout_ms)> read_byte,
                                                        bool from_terminal, std::vector<key_sequence> sequences) {
    struct stream {
        key_decoder decoder;
        std::deque<std::uint16_t> keys;
        bool ended = false;
    };
    auto s = std::make_shared<stream>();
    s->decoder.sequences = std::move(sequences);
    auto take = [s](std::vector<std::uint16_t> keys) { s->keys.insert(s->keys.end(), keys.begin(), keys.end()); };
    return [read_byte = std::move(read_byte), from_terminal, s, take](int timeout_ms) {
        for (;;) {
            if (!s->keys.empty()) {
                const std::uint16_t key = s->keys.front();
                s->keys.pop_front();
                return host_key{host_key::kind::key, key};
            }
            if (s->ended) return host_key{host_key::kind::end_of_input, 0};
            const bool rest_of_sequence = keys_pending(s->decoder);
            const int byte = read_byte(rest_of_sequence ? sequence_gap_ms : timeout_ms);
            if (byte == byte_stream_end) {
                take(flush_terminal_keys(s->decoder));
                s->ended = true;
            } else if (byte < 0) {
                if (!rest_of_sequence) return host_key{host_key::kind::timeout, 0};
                take(flush_terminal_keys(s->decoder));
            } else if (from_terminal) {
                take(decode_terminal_keys(s->decoder, std::string(1, static_cast<char>(byte))));
            } else if (const auto key = key_from_pipe_byte(static_cast<std::uint8_t>(byte))) {
                s->keys.push_back(*key);
            }
        }
    };
}

}  // namespace t1400
