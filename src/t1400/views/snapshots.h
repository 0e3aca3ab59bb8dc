// Named snapshots: whole copies of the machine image, kept in a folder beside it
// ("machine.img" keeps its snapshots in "machine.snapshots/NAME.img").
#pragma once

#include <string>
#include <vector>

namespace t1400 {

struct machine;

// A name that is one plain file name: 1 to 64 letters, digits, '.', '_' or '-', not starting
// with '.' or '-' (so no "..", no hidden files, nothing an option parser takes).
bool valid_snapshot_name(const std::string& name);

std::string snapshot_folder(const std::string& image_path);
std::string snapshot_path(const std::string& image_path, const std::string& name);

// The snapshots' names, sorted; none when the folder does not exist.
std::vector<std::string> snapshot_names(const std::string& image_path);

// What `t1400 snapshots` shows: one line each, its name, when it was taken, and the programs
// resident in it (or why it cannot be read).
std::string snapshots_text(const std::string& image_path);

// The paths of the programs that hold a PSP block in either chain, the primary shell aside.
std::vector<std::string> resident_programs(const machine& m);

}  // namespace t1400
