#include "t1400/drives/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

#include "t1400/drives/dos_attrib.h"
#include "t1400/drives/open_files.h"

namespace t1400 {

namespace {

constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// No controlling terminal and no wait on a FIFO that took a file's place since it was listed.
constexpr int file_flags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
constexpr std::uint8_t bits_in_dosattrib = attribute::hidden | attribute::system | attribute::archive;
constexpr std::uint8_t changeable_bits = bits_in_dosattrib | attribute::read_only;
constexpr mode_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;

std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A name inside an open directory, for the calls that only take paths. The descriptor part is
// the directory itself; the last component is never followed by the l- calls used with it.
std::string entry_path(const host_directory& directory, const std::string& host_name) {
    return descriptor_path(directory.fd()) + "/" + host_name;
}

std::uint16_t error_of_errno(int error) {
    return error == ENOENT ? dos_error::file_not_found : dos_error::access_denied;
}

// A kind of host entry that could be part of the drive; an unknown kind is told by its status later.
bool may_be_file_or_directory(unsigned char type) { return type == DT_REG || type == DT_DIR || type == DT_UNKNOWN; }

// Host names in byte order, of the kinds that may be part of the drive.
std::vector<std::string> host_names(const host_directory& directory) {
    std::vector<std::string> names;
    const int copy = ::openat(directory.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return names;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return names;
    }
    while (const dirent* item = ::readdir(listing))
        if (may_be_file_or_directory(item->d_type)) names.emplace_back(item->d_name);
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

directory_entry dot_entry(const char* name, std::time_t when) {
    directory_entry entry;
    entry.name = *component_to_fcb(name, false);
    entry.attributes = attribute::directory;
    stamp_entry(entry, when);
    return entry;
}

// Hidden, system and archive into user.DOSATTRIB; read-only is written there too, as Samba
// keeps it, though the permission is what counts. Left alone while nothing needs keeping.
void store_dosattrib(const std::string& path, std::uint8_t attributes) {
    if ((attributes & bits_in_dosattrib) == 0 && !read_dosattrib(path)) return;
    write_dosattrib(path, attributes & changeable_bits);
}

// The file's permission as read-only says, through a descriptor of the file itself, so that
// a symlink put in its place is never followed.
dos_result<> set_read_only(const host_directory& directory, const std::string& host_name, bool read_only) {
    const int fd = ::openat(directory.fd(), host_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return dos_failure{error_of_errno(errno)};
    struct stat status {};
    dos_result<> result;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        result = dos_failure{dos_error::access_denied};
    } else {
        const mode_t mode = read_only ? (status.st_mode & ~write_bits) : (status.st_mode | S_IWUSR);
        if (::chmod(descriptor_path(fd).c_str(), mode & 07777) != 0) result = dos_failure{dos_error::access_denied};
    }
    ::close(fd);
    return result;
}

// A descriptor from openat, kept only if it is a regular file.
dos_result<std::shared_ptr<open_file_data>> regular_file(int fd, access_mode mode, bool read_only_drive = false) {
    if (fd < 0) return dos_failure{error_of_errno(errno)};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return dos_failure{dos_error::access_denied};
    }
    return host_open_file(fd, mode, read_only_drive);
}

int open_flags(access_mode mode) {
    switch (mode) {
        case access_mode::read:
            return O_RDONLY;
        case access_mode::write:
            return O_WRONLY;
        case access_mode::read_write:
            return O_RDWR;
    }
    return O_RDONLY;
}

}  // namespace

host_directory::~host_directory() {
    if (fd_ >= 0) ::close(fd_);
}

dos_result<host_directory> open_host_directory(const std::string& root, const std::vector<std::string>& directories) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& component : directories) {
        if (fd < 0) break;
        const host_directory current(fd);
        const auto name = component_to_fcb(component, false);
        const auto found = name ? find_host_entry(current, *name) : std::nullopt;
        const bool is_directory = found && (found->attributes & attribute::directory);
        fd = is_directory ? ::openat(current.fd(), found->host_name.c_str(), directory_flags) : -1;
    }
    if (fd < 0) return dos_failure{dos_error::path_not_found};
    return host_directory(fd);
}

std::vector<directory_entry> list_host_names(const host_directory& directory) {
    std::vector<directory_entry> entries;
    std::set<fcb_name> seen;
    for (std::string& host_name : host_names(directory)) {
        const auto dos_name = dos_name_of_host_name(host_name);
        if (!dos_name) continue;
        directory_entry entry;
        entry.name = *component_to_fcb(*dos_name, false);
        entry.host_name = std::move(host_name);
        if (seen.insert(entry.name).second) entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<directory_entry> host_entry_details(const host_directory& directory, const directory_entry& named) {
    struct stat status {};
    if (::fstatat(directory.fd(), named.host_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    const bool is_directory = S_ISDIR(status.st_mode);
    if (!is_directory && !S_ISREG(status.st_mode)) return std::nullopt;
    directory_entry entry = named;
    entry.attributes = read_dosattrib(entry_path(directory, named.host_name)).value_or(0) & bits_in_dosattrib;
    if (is_directory)
        entry.attributes |= attribute::directory;
    else if ((status.st_mode & S_IWUSR) == 0)
        entry.attributes |= attribute::read_only;
    entry.size = is_directory ? 0 : static_cast<std::uint32_t>(std::min<off_t>(status.st_size, 0xFFFFFFFF));
    stamp_entry(entry, status.st_mtime);
    return entry;
}

std::vector<directory_entry> host_dot_entries(const host_directory& directory) {
    struct stat status {};
    const std::time_t when = ::fstat(directory.fd(), &status) == 0 ? status.st_mtime : 0;
    return {dot_entry(".", when), dot_entry("..", when)};
}

std::optional<directory_entry> find_host_entry(const host_directory& directory, const fcb_name& name) {
    const std::vector<directory_entry> entries = list_host_names(directory);
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const directory_entry& e) { return e.name == name; });
    if (found == entries.end()) return std::nullopt;
    return host_entry_details(directory, *found);
}

dos_result<std::shared_ptr<open_file_data>> open_host_file(const host_directory& directory,
                                                           const directory_entry& entry, access_mode mode,
                                                           bool read_only_drive) {
    if (entry.attributes & attribute::directory) return dos_failure{dos_error::access_denied};
    if (mode != access_mode::read && (entry.attributes & attribute::read_only))
        return dos_failure{dos_error::access_denied};
    const int flags = open_flags(read_only_drive ? access_mode::read : mode) | file_flags;
    return regular_file(::openat(directory.fd(), entry.host_name.c_str(), flags), mode, read_only_drive);
}

dos_result<std::shared_ptr<open_file_data>> create_host_file(const host_directory& directory, const fcb_name& name,
                                                             const directory_entry* existing, std::uint8_t attributes) {
    const bool read_only = (attributes & attribute::read_only) != 0;
    if (existing) {
        if (existing->attributes & (attribute::directory | attribute::read_only))
            return dos_failure{dos_error::access_denied};
        auto file = regular_file(::openat(directory.fd(), existing->host_name.c_str(), O_RDWR | O_TRUNC | file_flags),
                                 access_mode::read_write);
        if (!file.ok()) return file;
        // The file is open for writing whatever its permission becomes, so the creation stands.
        if (read_only) static_cast<void>(set_read_only(directory, existing->host_name, true));
        store_dosattrib(entry_path(directory, existing->host_name), attributes | attribute::archive);
        return file;
    }
    const std::string host_name = fcb_to_text(name);
    const mode_t mode = read_only ? 0444 : 0666;
    const int fd = ::openat(directory.fd(), host_name.c_str(), O_RDWR | O_CREAT | O_EXCL | file_flags, mode);
    if (fd < 0) return dos_failure{errno == ENOENT ? dos_error::path_not_found : dos_error::access_denied};
    store_dosattrib(entry_path(directory, host_name), attributes | attribute::archive);  // as DOS makes every file
    return regular_file(fd, access_mode::read_write);
}

dos_result<> delete_host_file(const host_directory& directory, const directory_entry& entry) {
    if (entry.attributes & (attribute::directory | attribute::read_only)) return dos_failure{dos_error::access_denied};
    if (::unlinkat(directory.fd(), entry.host_name.c_str(), 0) != 0) return dos_failure{error_of_errno(errno)};
    return {};
}

dos_result<> make_host_directory(const host_directory& directory, const fcb_name& name) {
    if (::mkdirat(directory.fd(), fcb_to_text(name).c_str(), 0777) != 0)
        return dos_failure{errno == ENOENT ? dos_error::path_not_found : dos_error::access_denied};
    return {};
}

dos_result<> remove_host_directory(const host_directory& directory, const directory_entry& entry) {
    if (::unlinkat(directory.fd(), entry.host_name.c_str(), AT_REMOVEDIR) != 0)
        return dos_failure{errno == ENOENT ? dos_error::path_not_found : dos_error::access_denied};
    return {};
}

dos_result<> rename_host_entry(const host_directory& from, const directory_entry& entry, const host_directory& to,
                               const fcb_name& name) {
    if (::renameat2(from.fd(), entry.host_name.c_str(), to.fd(), fcb_to_text(name).c_str(), RENAME_NOREPLACE) != 0)
        return dos_failure{error_of_errno(errno)};
    return {};
}

dos_result<> set_host_attributes(const host_directory& directory, const directory_entry& entry,
                                 std::uint8_t attributes) {
    if (attributes & ~changeable_bits) return dos_failure{dos_error::access_denied};
    if (!(entry.attributes & attribute::directory)) {
        const bool read_only = (attributes & attribute::read_only) != 0;
        if (read_only != ((entry.attributes & attribute::read_only) != 0))
            if (auto changed = set_read_only(directory, entry.host_name, read_only); !changed.ok()) return changed;
    }
    store_dosattrib(entry_path(directory, entry.host_name), attributes);
    return {};
}

}  // namespace t1400
