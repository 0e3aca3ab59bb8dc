// Drive A: as the machine builds it: a read-only disk whose files the wiring adds
// (add_system_file in drive.h). Its directories are those its files' paths name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "t1400/drives/directory.h"
#include "t1400/drives/drive.h"

namespace t1400 {

// Entries of a directory, files and directories in the order their files were added; nothing
// if the directory does not exist.
std::optional<std::vector<directory_entry>> list_system_directory(const drive_state& drives,
                                                                  const std::vector<std::string>& directories);

// The file at `directories` and `name`, if there is one.
const system_file* system_file_at(const drive_state& drives, const std::vector<std::string>& directories,
                                  const fcb_name& name);

}  // namespace t1400
