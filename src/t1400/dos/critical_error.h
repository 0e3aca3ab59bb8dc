// Critical errors: a drive that fails a call asks INT 24h what to do, as DOS 3.30 asks it, and
// the primary shell's handler asks the user "Abort, Retry, Fail?".
#pragma once

#include <cstdint>

#include "t1400/cpu_regs.h"

namespace t1400 {

struct machine;

enum class critical_action : std::uint8_t { ignore = 0, retry = 1, abort = 2, fail = 3 };

// The part of the disk a failed access was for (INT 24h's AH bits 1-2).
enum class disk_area : std::uint8_t { system = 0, fat = 1, directory = 2, data = 3 };

// The device's own error codes, as INT 24h gets them in DI.
namespace device_error {
constexpr std::uint8_t write_protect = 0x00;
constexpr std::uint8_t unknown_unit = 0x01;
constexpr std::uint8_t not_ready = 0x02;
constexpr std::uint8_t write_fault = 0x0A;
constexpr std::uint8_t general_failure = 0x0C;
}  // namespace device_error

struct disk_error {
    std::uint8_t drive = 0;  // 0 = A
    std::uint8_t code = device_error::general_failure;
    bool writing = false;
    disk_area area = disk_area::data;
};

// INT 24h for a drive's error during the INT 21h call whose registers `call` holds. The error is
// kept for 59h; the handler runs with the critical error flag set and the InDOS count one lower,
// the call's registers pushed on its caller's stack below the INT 21h frame. Retry and Ignore come
// back for the caller to act on (an Ignore goes on as if the access had worked); Fail comes back
// with error 53h kept for 59h, for the caller to fail the call with its own code; after Abort the
// program has ended (return type 2), and the caller fails the call as for Fail. An answer the
// error does not allow becomes Fail.
critical_action raise_critical_error(machine& m, const cpu_regs& call, const disk_error& error);

// The code a call fails with after its critical error was answered Fail or Abort: 53h, but for
// the handle functions of DOS 2 (38h-58h), which give a code DOS 2 had, access denied, while 59h
// tells 53h. The older functions tell their error through 59h alone.
std::uint16_t failed_call_error(const cpu_regs& call);

// A character device's error: its header's place in DOS's data segment.
struct device_failure {
    std::uint16_t header = 0;
    std::uint8_t code = device_error::general_failure;
    bool writing = true;
};

// INT 24h for a character device, as raise_critical_error asks it for a drive, but with AH bit 7
// set (no disk), BP:SI at the device's header, and Retry, Ignore and Fail all allowed.
critical_action raise_device_error(machine& m, const cpu_regs& call, const device_failure& failure);

// The primary shell's INT 24h handler: the error on the screen, the answer from the keyboard.
void shell_critical_error_handler(machine& m, cpu_regs& regs);

}  // namespace t1400
