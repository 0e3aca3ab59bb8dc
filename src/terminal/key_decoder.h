// Keys from the host: the bytes a terminal or a pipe sends, as the keys of the laptop's keyboard.
// A character comes as its key word (what INT 16h function 00h gives: scan code in the high
// byte); a key with Shift, Ctrl or Alt as the press of its make code with those held, so that
// an INT 09h hook sees it even where the BIOS makes no key word of it (Alt+Ins). Sequences
// come from the terminal's terminfo entry where it names them, else in xterm's form
// (CSI 1;m A, CSI n;m ~, m the modifiers plus one); Alt with a character is Esc before it.
//
// The laptop's keys a terminal cannot send have host keys of their own: F11 is Ctrl-Break,
// Shift+F11 Shift+PrtSc, Ctrl+F11 SysRq; F12 is the host's escape, for the front end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "t1400/host_key.h"

namespace t1400 {

// A terminal's byte sequence for one key (an arrow, a function key), as its terminfo entry names it.
struct key_sequence {
    std::string bytes;
    host_key key;
};

// The key a terminfo entry's function key n (kf1-kf12) stands for.
host_key function_key(unsigned n);

// The laptop's key of make code `make` (one of its keyboard's, 01h-54h) pressed while the
// shift keys `held` are down, as a terminal's sequence for it is taken: with none held, the
// key word the BIOS makes of it where it makes one, else the press itself.
host_key key_of_press(std::uint8_t make, std::uint8_t held);

// The make code of the US keyboard's key that types ASCII character `ch`, with or without
// Shift; 0 when no key types it.
std::uint8_t make_code_of(char ch);

// Bytes of a terminal, with what is left of a sequence that has not ended yet.
struct key_decoder {
    std::vector<key_sequence> sequences;
    std::string pending;
};

// The keys the bytes complete. A prefix of a sequence waits in `pending` for more bytes.
std::vector<host_key> decode_terminal_keys(key_decoder& decoder, std::string_view bytes);

// No more bytes came soon after: what is pending stands for itself (a lone Esc, Alt+letter).
std::vector<host_key> flush_terminal_keys(key_decoder& decoder);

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
