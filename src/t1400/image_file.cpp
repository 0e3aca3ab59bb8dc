#include "t1400/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace t1400 {

namespace {

constexpr std::string_view temporary_suffix = ".tmp-XXXXXX";

// A copy by hand, where the file system takes no copy_file_range between these files.
int copy_through_buffer(int from, int to, off_t at, std::size_t length) {
    std::array<std::uint8_t, 16 * 1024> buffer;
    while (length > 0) {
        const ssize_t got = ::pread(from, buffer.data(), std::min(length, buffer.size()), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return EIO;
        const auto part = static_cast<std::size_t>(got);
        if (const int error_number = write_fully_at(to, std::span(buffer).first(part), at)) return error_number;
        at += got;
        length -= part;
    }
    return 0;
}

bool copy_refused(int error_number) {
    return error_number == EXDEV || error_number == EINVAL || error_number == EOPNOTSUPP || error_number == ENOSYS ||
           error_number == EBADF;
}

std::filesystem::path folder_of(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// The replaced file's mode, and its owner where the host lets us give it (root may; others
// keep the file as theirs).
int take_over_mode_and_owner(int fd, const std::string& replaced) {
    struct stat status {};
    if (::stat(replaced.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
    const bool ours = status.st_uid == ::geteuid() && status.st_gid == ::getegid();
    if (!ours && ::fchown(fd, status.st_uid, status.st_gid) != 0 && errno != EPERM) return errno;
    return ::fchmod(fd, status.st_mode & 07777) == 0 ? 0 : errno;
}

int write_durably(int fd, const std::function<int(int fd)>& write_content) {
    if (const int error_number = write_content(fd)) return error_number;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The rename is durable only once the folder's entry is on disk too.
void sync_folder(const std::filesystem::path& folder) {
    const file_descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

file_descriptor::~file_descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int file_descriptor::close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
}

int read_fully(int fd, std::span<std::uint8_t> bytes, std::size_t& filled) {
    filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return 0;
}

int write_fully_at(int fd, std::span<const std::uint8_t> bytes, off_t at) {
    while (!bytes.empty()) {
        const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        bytes = bytes.subspan(static_cast<std::size_t>(put));
        at += put;
    }
    return 0;
}

int copy_file_part(int from, int to, off_t at, std::size_t length) {
    off_t in = at;
    off_t out = at;
    while (length > 0) {
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, length, 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied < 0 && !copy_refused(errno)) return errno;
        if (copied <= 0) return copy_through_buffer(from, to, in, length);
        length -= static_cast<std::size_t>(copied);
    }
    return 0;
}

std::optional<std::string> followed_links(const std::string& path) {
    constexpr int most_links = 40;  // as many as the kernel follows before ELOOP
    std::filesystem::path current = path;
    for (int followed = 0; followed <= most_links; ++followed) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) return current.string();  // not a link, or nothing there
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return std::nullopt;
}

std::string kind_of_file(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

int replace_file(const std::string& path, const std::function<int(int fd)>& write_content) {
    std::string temporary = path + std::string(temporary_suffix);
    file_descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return errno;
    int error_number = take_over_mode_and_owner(file.get(), path);
    if (error_number == 0) error_number = write_durably(file.get(), write_content);
    if (const int closing = file.close(); error_number == 0) error_number = closing;
    if (error_number == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error_number = errno;
    if (error_number != 0) {
        ::unlink(temporary.c_str());
        return error_number;
    }
    sync_folder(folder_of(path));
    return 0;
}

void remove_stale_temporaries(const std::string& path) {
    const std::string file = std::filesystem::path(path).filename().string();
    const std::string prefix = file + std::string(temporary_suffix.substr(0, temporary_suffix.find('X')));
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_of(path), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == file.size() + temporary_suffix.size() && name.starts_with(prefix) &&
            entry.is_regular_file(error))
            ::unlink(entry.path().c_str());
    }
}

}  // namespace t1400
