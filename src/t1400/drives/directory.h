// What a program sees of a drive: directory entries as DOS lists them, found by DOS paths,
// whichever drive holds them.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "t1400/dos/dos_result.h"
#include "t1400/dos/handles.h"
#include "t1400/drives/dos_name.h"

namespace t1400 {

struct machine;
class open_file_data;

namespace attribute {
constexpr std::uint8_t read_only = 0x01;
constexpr std::uint8_t hidden = 0x02;
constexpr std::uint8_t system = 0x04;
constexpr std::uint8_t volume_label = 0x08;
constexpr std::uint8_t directory = 0x10;
constexpr std::uint8_t archive = 0x20;
constexpr std::uint8_t device = 0x40;
}  // namespace attribute

struct directory_entry {
    fcb_name name{};
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;  // DOS packed time and date
    std::uint16_t date = 0;
    std::uint32_t size = 0;
    std::string host_name;  // drive C: only: the entry's name in the host folder
};

// DOS's packed time and date of a wall-clock time; its dates run from 1980 to 2107, and times
// outside show as the ends.
dos_stamp dos_stamp_of(std::chrono::local_seconds when);
// ... of a host file's time, on the machine's wall clock (the host zone's standard time).
dos_stamp dos_stamp_of(std::time_t when);
void stamp_entry(directory_entry& entry, std::time_t when);
// ... of the machine's clock now.
dos_stamp stamp_now(const machine& m);

// The host time of a DOS time and date on the machine's wall clock.
std::time_t host_time_of(dos_stamp stamp);

// A DOS path taken apart: drive, directories from the root ("." and ".." resolved against the
// drive's current directory), and the last component as typed, upper case.
struct dos_path {
    std::uint8_t drive = 0;
    std::vector<std::string> directories;
    std::string name;
};

// Path text as a program hands it to DOS: "C:\TOOLS\X.COM", "..\X", "A:X", '/' like '\'.
// Error 3 for an unknown drive, a bad directory component or ".." above the root.
dos_result<dos_path> parse_dos_path(const machine& m, std::string_view text);

// The directories from the root that a path names as a directory itself, "." and ".." in its
// last component resolved too; nothing for ".." above the root or a bad name.
std::optional<std::vector<std::string>> directory_named(const dos_path& path);

// The path text a drive's current directory holds for these directories: "TOOLS\BIN".
std::string directory_text(const std::vector<std::string>& directories);
std::vector<std::string> directories_of_text(std::string_view text);

class host_directory;

// A directory's entries in the order find returns them; "." and ".." first outside the root.
// The names come at once; the rest of a host entry is read when first asked for, so that a
// search reads no more of a large folder than the names its pattern matches.
class directory_listing {
public:
    // Entries with a host name are read from `host` when asked for; the others are complete.
    directory_listing(std::vector<directory_entry> entries, std::shared_ptr<const host_directory> host);

    std::size_t size() const { return entries_.size(); }
    const fcb_name& name(std::size_t index) const { return entries_[index].name; }
    // The whole entry; null when it has gone from the host folder since it was listed.
    const directory_entry* entry(std::size_t index);
    // False once the host directory has had entries added, removed or renamed by others than DOS.
    bool current() const;
    // DOS changed the entry `name`: it now has `host_name`, or is removed when that is empty.
    // A removed entry keeps its place as a gap and a new one comes last, as in DOS's directory
    // slots, so that a search deleting what it finds goes on where it was.
    void changed_by_dos(const fcb_name& name, const std::string& host_name);

private:
    enum class details : std::uint8_t { pending, present, gone };
    std::vector<directory_entry> entries_;
    std::vector<details> details_;
    std::shared_ptr<const host_directory> host_;  // drive C: only
    std::int64_t host_changed_ns_ = 0;            // the directory's modification time when listed
};

// Error 3 when the directory does not exist.
dos_result<directory_listing> list_directory(machine& m, std::uint8_t drive,
                                             const std::vector<std::string>& directories);

// The entry that a path without wildcards names. Error 2 when the
// directory exists but the name does not, 3 when the directory does not exist.
dos_result<directory_entry> find_entry(machine& m, const dos_path& path);

enum class access_mode : std::uint8_t { read = 0, write = 1, read_write = 2 };

// Drive A:'s disk is write-protected: a change that DOS would have to write there gives error 13h
// (write protect), for INT 24h; one DOS refuses before it writes gives its own error, as on C:.

// Opens a file (3Dh). Directories, wildcards and writing to a read-only file: error 5 or 2 as DOS
// gives them. A file of A: opens for writing too; its writes meet the write protection.
dos_result<std::shared_ptr<open_file_data>> open_file(machine& m, const dos_path& path, access_mode mode);

// Creates a file, opened for reading and writing: an existing one is truncated (3Ch) or, unless
// `replace` is set, left as it is with error 50h (5Bh).
dos_result<std::shared_ptr<open_file_data>> create_file(machine& m, const dos_path& path, std::uint8_t attributes,
                                                        bool replace = true);

// 41h: removes a file.
dos_result<> delete_file(machine& m, const dos_path& path);

// 39h: a new, empty directory; error 5 when its name is taken.
dos_result<> make_directory(machine& m, const dos_path& path);

// 3Ah: error 3 when the path names no directory, 5 for the root or a directory that is not empty
// (as every directory of A: is), 10h for the drive's current directory.
dos_result<> remove_directory(machine& m, const dos_path& path);

// 56h: a file moved to another directory of its drive or renamed, or a directory renamed in its
// parent. Error 11h across drives, 5 when the new name is taken.
dos_result<> rename_entry(machine& m, const dos_path& from, const dos_path& to);

// 4301h: the read-only, hidden, system and archive bits.
dos_result<> set_file_attributes(machine& m, const dos_path& path, std::uint8_t attributes);

}  // namespace t1400
