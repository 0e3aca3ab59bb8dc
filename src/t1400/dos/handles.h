// DOS handles: each process's job file table (JFT, PSP:18h, 20 bytes) names entries of the
// system file table. The system file table itself lives on the host side, since its entries
// hold host resources (the terminal, the host's redirected standard output, host files); it
// is laid out anew at every start of the machine with CON, AUX and PRN in entries 0 to 2.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "t1400/dos/dos_result.h"
#include "t1400/memory.h"

namespace t1400 {

struct machine;

struct dos_stamp {
    std::uint16_t time = 0;  // hours << 11 | minutes << 5 | seconds / 2
    std::uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
};

enum class open_kind : std::uint8_t {
    console,      // CON: keyboard in, screen out
    null_device,  // AUX and PRN: nothing attached to this laptop
    host_stdout,  // the host's standard output when it is not a terminal (a redirection)
    file,         // a file of a drive
};

// An open file of a drive; the drive layer provides the kinds (host folder, system drive).
// Reads and writes give the count of bytes they moved.
class open_file_data {
public:
    virtual ~open_file_data() = default;
    virtual dos_result<std::uint16_t> read(machine& m, linear_t buffer, std::uint16_t count) = 0;
    virtual dos_result<std::uint16_t> write(machine& m, linear_t buffer, std::uint16_t count) = 0;
    // Origin 0 start, 1 current, 2 end; gives the new position.
    virtual dos_result<std::uint32_t> seek(std::int32_t distance, std::uint8_t origin) = 0;
    virtual std::uint16_t device_info() const = 0;  // IOCTL 4400h: drive number in bits 0-5
    // The file's time and date in DOS's packed form (57h); a stamp set stays the file's when it is closed.
    virtual dos_stamp stamp() const = 0;
    virtual void set_stamp(dos_stamp stamp) = 0;
};

struct sft_entry {
    open_kind kind = open_kind::console;
    unsigned references = 0;               // JFT slots naming this entry; 0 = entry free
    std::string device_name;               // "CON", "AUX", "PRN" for devices
    std::shared_ptr<open_file_data> file;  // open_kind::file only
};

constexpr std::uint8_t jft_unused = 0xFF;
constexpr offset_t psp_jft = 0x18;
constexpr unsigned jft_size = 20;

// The system file table as a cold boot or a new run of the machine leaves it.
std::vector<sft_entry> fresh_system_file_table();

// The SFT entry that `handle` of process `psp` names, or null.
sft_entry* entry_of_handle(machine& m, segment_t psp, std::uint16_t handle);

// A new SFT entry with one reference; its number goes into a JFT slot.
std::uint8_t open_sft_entry(machine& m, sft_entry entry);

// First free JFT slot of `psp`; error 4 when there is none.
dos_result<std::uint16_t> free_handle_slot(const machine& m, segment_t psp);

// Drops one reference of a JFT slot's entry and frees the slot.
void close_handle(machine& m, segment_t psp, std::uint16_t handle);

// Bytes to the screen through the BIOS teletype (the CON device's output).
void console_write(machine& m, const std::uint8_t* bytes, std::size_t count);

}  // namespace t1400
