// Drive A: as the machine builds it: a read-only disk whose files the wiring adds
// (add_system_file in drive.h). Its directories are those its files' paths name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "t1400/drives/directory.h"
#include "t1400/drives/drive.h"

namespace t1400 {

// Every file of the disk carries the stamp of MS-DOS 3.30's own files: 03-17-87 12:00.
constexpr dos_stamp system_disk_stamp{12 << 11, (1987 - 1980) << 9 | 3 << 5 | 17};

// Entries of a directory, files and directories in the order their files were added; nothing
// if the directory does not exist.
std::optional<std::vector<directory_entry>> list_system_directory(const drive_state& drives,
                                                                  const std::vector<std::string>& directories);

// The file at `directories` and `name`, if there is one.
const system_file* system_file_at(const drive_state& drives, const std::vector<std::string>& directories,
                                  const fcb_name& name);

}  // namespace t1400
