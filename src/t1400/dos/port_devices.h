// AUX and PRN, the laptop's serial and parallel ports (COM1 and LPT1 by their other names). A
// setting may name a host file for each, which the port's output is appended to; without one
// the output is dropped, as on a laptop with nothing plugged in. AUX has nothing to read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "t1400/cpu_regs.h"
#include "t1400/dos/dos_result.h"
#include "t1400/memory.h"

namespace t1400 {

struct machine;

enum class port_device : std::uint8_t { auxiliary, printer };

// The port a device name in an SFT entry's FCB form ("PRN        ") reaches, if any.
std::optional<port_device> port_of_device_name(std::string_view fcb_name);

// DOS's device headers of AUX and PRN in its data segment, where INT 24h's BP:SI points.
void write_port_device_headers(memory& mem);

// Where the port's header lies in DOS's data segment.
offset_t port_device_header(port_device port);

// `count` bytes at `buffer` to the port, for the INT 21h call whose registers `call` holds. A host
// file that cannot be opened is a port that is not ready, a write that fails a write fault: INT
// 24h is asked as DOS asks it for a character device. Retry tries again, Ignore takes the bytes as
// written, Fail and Abort fail the call as failed_call_error says (after Abort the program has
// ended).
// `bytes` appended to the port's host file (dropped when it has none), as the port's wires take
// them: the device error that stopped them, if any.
std::optional<std::uint8_t> append_to_port_file(const machine& m, port_device port, std::string_view bytes);

dos_result<std::uint16_t> write_to_port(machine& m, const cpu_regs& call, port_device port, linear_t buffer,
                                        std::uint16_t count);

}  // namespace t1400
