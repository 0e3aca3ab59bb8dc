// The two kinds of open file behind a DOS handle: a host file of drive C: and a file of the
// built-in drive A:. Positions are DOS's, 32-bit; reading past the end gives nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "t1400/drives/directory.h"
#include "t1400/drives/system_drive.h"

namespace t1400 {

// Takes over the host descriptor `fd` of a regular file and closes it at the end.
std::shared_ptr<open_file_data> host_open_file(int fd, access_mode mode);

std::shared_ptr<open_file_data> system_open_file(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

}  // namespace t1400
