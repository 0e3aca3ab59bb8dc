// Keys from the host: the bytes a terminal or a pipe sends, as the scan code and character pairs
// of a PC keyboard (what INT 16h function 00h gives: scan code in the high byte).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace t1400 {

struct host_key;

// A terminal's byte sequence for one key (an arrow, a function key), as its terminfo entry names it.
struct key_sequence {
    std::string bytes;
    std::uint16_t bios_key = 0;
};

// Bytes of a terminal, with what is left of a sequence that has not ended yet.
struct key_decoder {
    std::vector<key_sequence> sequences;
    std::string pending;
};

// The keys the bytes complete. A prefix of a sequence waits in `pending` for more bytes.
std::vector<std::uint16_t> decode_terminal_keys(key_decoder& decoder, std::string_view bytes);

// No more bytes came soon after: what is pending stands for itself (a lone Esc, Alt+letter).
std::vector<std::uint16_t> flush_terminal_keys(key_decoder& decoder);

// True while some bytes may still be the start of a longer sequence.
inline bool keys_pending(const key_decoder& decoder) { return !decoder.pending.empty(); }

// A byte of a pipe: a line feed is Enter and a carriage return nothing, so that LF and CR LF
// lines both give one Enter; other bytes are the keys a terminal's single bytes are.
std::optional<std::uint16_t> key_from_pipe_byte(std::uint8_t byte);

// The host's keys from a stream of bytes: a terminal's, through a decoder of its `sequences`,
// or a pipe's, byte by byte. `read_byte` gives the next byte within its timeout, or
// byte_stream_end or byte_stream_timeout.
constexpr int byte_stream_end = -1;
constexpr int byte_stream_timeout = -2;
std::function<host_key(int timeout_ms)> keys_from_bytes(std::function<int(int timeout_ms)> read_byte,
                                                        bool from_terminal, std::vector<key_sequence> sequences = {});

}  // namespace t1400
