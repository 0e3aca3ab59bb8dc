// DOS handles: each process's job file table (JFT, PSP:18h, 20 bytes) names entries of the
// system file table, which lives in DOS's memory as MS-DOS 3.30 keeps it: a chain of blocks from
// the list of lists (offset 04h), the first of five entries in DOS's data segment, the second
// with the rest of FILES=, each entry 35h bytes with the reference count, mode, position, size,
// stamp and name of an open file. A resident program's handle therefore survives the image as
// its JFT does. The host resources behind the entries (host files, the host's standard output)
// are held on the host side by entry number; a file whose resource this run has not opened yet
// is opened again by its drive, directory, name and mode, at the position the entry holds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "t1400/cpu_regs.h"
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
    null_device,  // NUL
    auxiliary,    // AUX (COM1), the serial port: port_devices.h
    printer,      // PRN (LPT1), the parallel port
    host_stdout,  // the host's standard output when it is not a terminal (a redirection)
    file,         // a file of a drive
};

// An open file of a drive; the drive layer provides the kinds (host folder, system drive). The
// position is DOS's, kept in the SFT entry; reads and writes give the count of bytes they moved.
class open_file_data {
public:
    virtual ~open_file_data() = default;
    virtual dos_result<std::uint16_t> read(machine& m, linear_t buffer, std::uint16_t count,
                                           std::uint32_t position) = 0;
    // A write of no bytes sets the file's end at the position, as DOS does.
    virtual dos_result<std::uint16_t> write(machine& m, linear_t buffer, std::uint16_t count,
                                            std::uint32_t position) = 0;
    virtual std::uint32_t size() const = 0;
    // The time and date the file has on its drive now, and the stamp its close gives it.
    virtual dos_stamp stamp() const = 0;
    virtual void set_stamp(dos_stamp stamp) = 0;
    virtual dos_result<> commit() = 0;
    // What tells this file from another of the same name later on: its place on its drive.
    virtual std::uint32_t identity() const = 0;
};

namespace sft {
constexpr offset_t next_block = 0x00;   // block header: dword, offset FFFFh ends the chain
constexpr offset_t block_count = 0x04;  // word: entries in this block
constexpr offset_t header_size = 0x06;
constexpr offset_t entry_size = 0x35;
// Fields of an entry.
constexpr offset_t references = 0x00;   // word: JFT slots naming it; 0 = free
constexpr offset_t open_mode = 0x02;    // word: 3Dh's AL
constexpr offset_t attribute = 0x04;    // byte
constexpr offset_t device_info = 0x05;  // word: what 4400h gives
constexpr offset_t device = 0x07;       // dword: a character device's header
constexpr offset_t time = 0x0D;         // word
constexpr offset_t date = 0x0F;         // word
constexpr offset_t size = 0x11;         // dword
constexpr offset_t position = 0x15;     // dword
constexpr offset_t place = 0x1B;        // dword where DOS keeps the cluster and directory sector: identity()
constexpr offset_t name = 0x20;         // 11 bytes, FCB form
constexpr offset_t owner = 0x31;        // word: the PSP that opened it
}  // namespace sft

namespace device_info {
constexpr std::uint16_t console_input = 0x0001;
constexpr std::uint16_t console_output = 0x0002;
constexpr std::uint16_t raw = 0x0020;          // devices: no ^Z, ^C or tab handling
constexpr std::uint16_t not_written = 0x0040;  // files: nothing written since the open
constexpr std::uint16_t device = 0x0080;
constexpr std::uint16_t no_inherit = 0x1000;
constexpr std::uint16_t stamp_set = 0x4000;  // files: 5701h gave the stamp the close keeps
constexpr std::uint16_t drive_bits = 0x003F;
}  // namespace device_info

constexpr std::uint16_t console_device_info = 0x80D3;  // device, console in and out, special
constexpr std::uint16_t null_device_info = 0x8084;
constexpr std::uint8_t open_no_inherit = 0x80;  // bit 7 of the open mode
constexpr std::uint8_t jft_unused = 0xFF;
constexpr offset_t psp_jft = 0x18;
constexpr unsigned jft_size = 20;
constexpr unsigned default_files = 8;  // FILES= of a laptop without CONFIG.SYS
constexpr unsigned first_sft_block_entries = 5;

// An SFT entry in use: its number and where it lies.
struct sft_entry {
    std::uint8_t index = 0;
    linear_t at = 0;
    open_kind kind = open_kind::file;
};

// What a new entry holds. A device has its name and device information; a file its drive's
// open file, the directory it lies in ("TOOLS\BIN") and its directory entry's facts.
struct sft_opening {
    std::uint16_t mode = 0;  // 3Dh's AL; bit 15 for a file an FCB opened
    std::uint16_t device_info = 0;
    std::string name;  // FCB form, 11 bytes: "CON        ", "README  TXT"
    std::string directory;
    std::uint8_t attributes = 0;
    dos_stamp stamp;
    std::uint32_t size = 0;
    std::shared_ptr<open_file_data> file;
    bool host_stdout = false;
};

// The host side of one entry: the resource behind it, once this run has it, or the mark that
// the file it names could not be opened again.
struct host_file_slot {
    std::shared_ptr<open_file_data> file;
    bool host_stdout = false;
    bool vanished = false;
};

// The system file table of a cold boot with `files` entries: CON (three references, the first
// shell's standard handles), AUX and PRN in entries 0 to 2.
void build_system_file_table(machine& m, unsigned files);

// The entry with that number if the table has it, in use or not.
std::optional<linear_t> sft_entry_address(const machine& m, std::uint8_t index);

// The SFT entry that `handle` of process `psp` names, if it is in use.
std::optional<sft_entry> entry_of_handle(machine& m, segment_t psp, std::uint16_t handle);

// A new SFT entry owned by the current process, for set_handle to give its first reference;
// error 4 when the table is full.
dos_result<sft_entry> open_sft_entry(machine& m, sft_opening opening);

// The entry for the host's standard output while it is redirected: the one an earlier run
// left in use, held by a resident program that inherited it, or else a new one (error 4 when
// the table is full). Each run's own would fill the table, one per resident.
dos_result<sft_entry> open_host_stdout_entry(machine& m, std::uint8_t drive);

// First free JFT slot of `psp`; error 4 when there is none.
dos_result<std::uint16_t> free_handle_slot(const machine& m, segment_t psp);

// The size of a process's handle table (20, or what 67h made it).
std::uint16_t handle_count(const machine& m, segment_t psp);

// JFT slot `handle` names the entry, which gains a reference (45h, 46h, exec's inheritance).
void set_handle(machine& m, segment_t psp, std::uint16_t handle, const sft_entry& entry);

// Whether exec gives a child the handle: not when it was opened with the no-inherit bit.
bool inherited(const machine& m, const sft_entry& entry);

// Drops one reference of a JFT slot's entry and frees the slot; the last one closes the file.
void close_handle(machine& m, segment_t psp, std::uint16_t handle);

// An FCB's hold on an entry, which names no JFT slot: one reference taken, one dropped.
void hold_entry(machine& m, const sft_entry& entry);
void release_entry(machine& m, const sft_entry& entry);

// The entry with that number, if it is in use.
std::optional<sft_entry> entry_in_use(machine& m, std::uint8_t index);

std::uint32_t entry_position(const machine& m, const sft_entry& entry);
void set_entry_position(machine& m, const sft_entry& entry, std::uint32_t position);
std::uint32_t entry_size(const machine& m, const sft_entry& entry);

// A file entry's reads, writes and moves of its position, kept in the entry.
dos_result<std::uint16_t> read_entry(machine& m, const sft_entry& entry, linear_t buffer, std::uint16_t count);
dos_result<std::uint16_t> write_entry(machine& m, const sft_entry& entry, linear_t buffer, std::uint16_t count);
// Origin 0 start, 1 current, 2 end; gives the new position.
dos_result<std::uint32_t> seek_entry(machine& m, const sft_entry& entry, std::int32_t distance, std::uint8_t origin);

std::uint16_t entry_device_info(const machine& m, const sft_entry& entry);
void set_entry_device_info(machine& m, const sft_entry& entry, std::uint16_t info);
// A file entry's position at or past its size.
bool entry_at_end(const machine& m, const sft_entry& entry);
// 68h: what was written reaches the drive's disk.
dos_result<> commit_entry(machine& m, const sft_entry& entry);
dos_stamp entry_stamp(const machine& m, const sft_entry& entry);
void set_entry_stamp(machine& m, const sft_entry& entry, dos_stamp stamp);

// `count` bytes at `buffer` to where the entry leads, for the INT 21h call `call`: the screen for
// CON (a cooked write, which ends at a ^Z), AUX's and PRN's host files, the file, the host's
// standard output, or nowhere for NUL.
dos_result<std::uint16_t> write_to_entry(machine& m, const cpu_regs& call, const sft_entry& entry, linear_t buffer,
                                         std::uint16_t count);

// A character functions' byte through one of the current process's handles (1 standard output,
// 3 AUX, 4 PRN), dropped when the handle is closed or its write fails.
void character_to_handle(machine& m, const cpu_regs& call, std::uint16_t handle, std::uint8_t ch);

// Bytes to the screen through the BIOS teletype (the CON device's output).
void console_write(machine& m, const std::uint8_t* bytes, std::size_t count);

}  // namespace t1400
