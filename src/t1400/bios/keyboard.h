// BIOS INT 16h: the keyboard, fed by the host's standard input.
#pragma once

#include <functional>
#include <optional>

#include "t1400/cpu_regs.h"

namespace t1400 {

struct machine;

struct host_key;

void bios_int16(machine& m, cpu_regs& regs);

// The BIOS's INT 09h handler: the scan code in port 60h read, the shift states at 0040:0017
// kept, the key it makes put in the buffer; Ctrl-Break raises INT 1Bh.
void bios_int09(machine& m, cpu_regs& regs);

// The BIOS's INT 1Bh handler: Ctrl-Break was pressed (bit 7 of 0040:0071).
void bios_ctrl_break(machine& m);

// The key first in the buffer, left there.
std::optional<std::uint16_t> key_in_buffer(const machine& m);

// Whether the keyboard buffer can take another key.
bool key_buffer_has_room(const machine& m);

// The host's keys from a stream of bytes (a pipe, or a terminal read byte by byte): a byte is the
// key with that ASCII code; Enter, Backspace, Tab, Esc and Ctrl-C carry their scan codes too. A
// CR from a pipe gives no key, its LF gives the Enter, so CR LF and LF lines both give one; a
// terminal's Backspace sends DEL. `read_byte` gives the next byte within its timeout, or
// byte_stream_end or byte_stream_timeout.
constexpr int byte_stream_end = -1;
constexpr int byte_stream_timeout = -2;
std::function<host_key(int timeout_ms)> keys_from_bytes(std::function<int(int timeout_ms)> read_byte,
                                                        bool from_terminal);

}  // namespace t1400
