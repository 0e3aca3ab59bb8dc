#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <utility>

#include "t1400/bios/scan_codes.h"
#include "t1400/views/cp437.h"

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

host_key bios_key(std::uint16_t key) { return host_key{host_key::kind::key, key}; }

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

// Alt with the key of an ASCII byte after Esc: the shifts the byte's key word needs, and Alt.
std::optional<host_key> alt_key(std::uint8_t byte) {
    const std::uint16_t key = key_of_byte(byte);
    const auto make = static_cast<std::uint8_t>(key >> 8);
    if (make == 0 || byte == 0x1B) return std::nullopt;
    std::uint8_t held = shift_flag::alt;
    const auto character = static_cast<std::uint8_t>(key);
    if (character < 0x20 && byte != 0x08 && byte != 0x09 && byte != 0x0D && byte != 0x7F) held |= shift_flag::ctrl;
    if (character >= 0x20 && key_for_scan_code(make, 0) != key) held |= shift_flag::left_shift;
    return key_press(make, held);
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

constexpr std::uint8_t f11 = 0xFE;  // not the laptop's: the host keys' own codes here
constexpr std::uint8_t f12 = 0xFF;

// The make code of a key by the final byte of its SS3 or CSI 1;m sequence.
std::uint8_t make_of_final(char final) {
    switch (final) {
        case 'A':
            return scan_code::up;
        case 'B':
            return scan_code::down;
        case 'C':
            return scan_code::right;
        case 'D':
            return scan_code::left;
        case 'E':
            return scan_code::keypad_5;
        case 'H':
            return scan_code::home;
        case 'F':
            return scan_code::end;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return static_cast<std::uint8_t>(scan_code::f1 + (final - 'P'));  // F1-F4
        default:
            return 0;
    }
}

// The make code of a key by the number of its CSI n;m ~ sequence.
std::uint8_t make_of_number(unsigned n) {
    if (n >= 11 && n <= 15) return static_cast<std::uint8_t>(scan_code::f1 + (n - 11));      // F1-F5
    if (n >= 17 && n <= 21) return static_cast<std::uint8_t>(scan_code::f1 + 5 + (n - 17));  // F6-F10
    switch (n) {
        case 1:
        case 7:
            return scan_code::home;
        case 2:
            return scan_code::insert;
        case 3:
            return scan_code::del;
        case 4:
        case 8:
            return scan_code::end;
        case 5:
            return scan_code::page_up;
        case 6:
            return scan_code::page_down;
        case 23:
            return f11;
        case 24:
            return f12;
        default:
            return 0;
    }
}

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8 (taken as Alt).
std::uint8_t held_of_modifiers(unsigned parameter) {
    const unsigned bits = parameter > 0 ? parameter - 1 : 0;
    std::uint8_t held = 0;
    if (bits & 1) held |= shift_flag::left_shift;
    if (bits & (2 | 8)) held |= shift_flag::alt;
    if (bits & 4) held |= shift_flag::ctrl;
    return held;
}

// F11 and F12, which the laptop lacks, as the host keys of the keys a terminal cannot send.
std::optional<host_key> host_key_of(std::uint8_t make, std::uint8_t held) {
    if (make == f12) {
        if (held == 0) return host_key{host_key::kind::host_escape};
        return std::nullopt;
    }
    if (held == 0) return host_key{host_key::kind::ctrl_break};
    if (held == shift_flag::left_shift) return key_press(scan_code::print_screen, shift_flag::left_shift);
    if (held == shift_flag::ctrl) return key_press(scan_code::sys_req, 0);
    return std::nullopt;
}

std::optional<host_key> pressed(std::uint8_t make, std::uint8_t held) {
    if (make == 0) return std::nullopt;
    if (make == f11 || make == f12) return host_key_of(make, held);
    if (held == 0) {
        const auto key = key_for_scan_code(make, 0);
        return key ? bios_key(*key) : key_press(make, 0);
    }
    return key_press(make, held);
}

// A control sequence no terminfo entry names, read in xterm's form: SS3 x, CSI [1;m] x, CSI n[;m] ~.
std::optional<host_key> xterm_key(std::string_view sequence) {
    const char final = sequence.back();
    if (sequence[1] == 'O') return pressed(make_of_final(final), 0);
    std::vector<unsigned> parameters{0};
    for (const char ch : sequence.substr(2, sequence.size() - 3)) {
        if (ch == ';') {
            parameters.push_back(0);
        } else if (ch >= '0' && ch <= '9') {
            parameters.back() = std::min(parameters.back() * 10 + static_cast<unsigned>(ch - '0'), 1000u);
        } else {
            return std::nullopt;  // a private form (?, >), not a key
        }
    }
    const std::uint8_t held = held_of_modifiers(parameters.size() > 1 ? parameters[1] : 1);
    if (final == '~') return pressed(make_of_number(parameters[0]), held);
    if (parameters[0] > 1) return std::nullopt;
    return pressed(make_of_final(final), held);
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

bool introduces_sequence(char ch) { return ch == '[' || ch == 'O'; }

// The keys of pending bytes that start with Esc: a sequence, Alt with a key, or Esc itself.
// Gives the bytes used, 0 when they must wait for more.
std::size_t take_escape(const key_decoder& decoder, bool ended, std::vector<host_key>& keys) {
    const std::string& pending = decoder.pending;
    const sequence_match match = match_sequence(decoder.sequences, pending);
    if (match.longer_possible && !ended) return 0;
    if (match.whole) {
        keys.push_back(match.whole->key);
        return match.whole->bytes.size();
    }
    if (pending.size() == 1) {
        if (!ended) return 0;
        keys.push_back(bios_key(escape_key));
        return 1;
    }
    if (introduces_sequence(pending[1])) {
        const std::size_t control = control_sequence_length(pending);
        if (control == 0) {
            if (!ended) return 0;
            // Nothing followed: Alt with [ or O, as a terminal sends it; a sequence broken off is dropped.
            if (pending.size() == 2) keys.push_back(*alt_key(static_cast<std::uint8_t>(pending[1])));
            return pending.size();
        }
        if (const auto key = xterm_key(std::string_view(pending).substr(0, control))) keys.push_back(*key);
        return control;  // a sequence that is no key of the laptop is dropped, not typed
    }
    const auto second = static_cast<std::uint8_t>(pending[1]);
    if (second < 0x80)
        if (const auto key = alt_key(second)) {
            keys.push_back(*key);
            return 2;
        }
    keys.push_back(bios_key(escape_key));
    return 1;
}

// Takes the keys from the front of the pending bytes. Unless `ended`, a start that may still
// grow into a longer sequence waits.
std::vector<host_key> take_keys(key_decoder& decoder, bool ended) {
    std::vector<host_key> keys;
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
                keys.push_back(bios_key(*byte));
            }
        } else if (lead != static_cast<std::uint8_t>(escape)) {
            keys.push_back(bios_key(key_of_byte(lead)));
        } else {
            used = take_escape(decoder, ended, keys);
            if (used == 0) break;
        }
        pending.erase(0, used);
    }
    return keys;
}

}  // namespace

host_key function_key(unsigned n) {
    if (n == 11) return *pressed(f11, 0);
    if (n == 12) return *pressed(f12, 0);
    return *pressed(static_cast<std::uint8_t>(scan_code::f1 + n - 1), 0);
}

host_key key_of_press(std::uint8_t make, std::uint8_t held) { return *pressed(make, held); }

std::uint8_t make_code_of(char ch) { return scan_code_of(ch); }

std::vector<host_key> decode_terminal_keys(key_decoder& decoder, std::string_view bytes) {
    decoder.pending += bytes;
    return take_keys(decoder, false);
}

std::vector<host_key> flush_terminal_keys(key_decoder& decoder) { return take_keys(decoder, true); }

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
        std::deque<host_key> keys;
        bool ended = false;
    };
    auto s = std::make_shared<stream>();
    s->decoder.sequences = std::move(sequences);
    auto take = [s](std::vector<host_key> keys) { s->keys.insert(s->keys.end(), keys.begin(), keys.end()); };
    return [read_byte = std::move(read_byte), from_terminal, s, take](int timeout_ms) {
        for (;;) {
            if (!s->keys.empty()) {
                const host_key key = s->keys.front();
                s->keys.pop_front();
                return key;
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
                s->keys.push_back(bios_key(*key));
            }
        }
    };
}

}  // namespace t1400
