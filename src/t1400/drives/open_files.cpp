#include "t1400/drives/open_files.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "t1400/drives/dos_attrib.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

class host_file : public open_file_data {
public:
    host_file(int fd, access_mode mode, bool read_only_drive)
        : fd_(fd), mode_(mode), read_only_drive_(read_only_drive) {}
    ~host_file() override { ::close(fd_); }
    host_file(const host_file&) = delete;
    host_file& operator=(const host_file&) = delete;

    dos_result<std::uint16_t> read(machine& m, linear_t buffer, std::uint16_t count, std::uint32_t position) override {
        if (mode_ == access_mode::write) return dos_failure{dos_error::access_denied};
        std::vector<std::uint8_t> bytes(count);
        const ssize_t got = ::pread(fd_, bytes.data(), count, position);
        if (got < 0) return dos_failure{dos_error::access_denied};
        for (ssize_t i = 0; i < got; ++i)
            m.mem.write8(buffer + static_cast<linear_t>(i), bytes[static_cast<std::size_t>(i)]);
        return static_cast<std::uint16_t>(got);
    }

    dos_result<std::uint16_t> write(machine& m, linear_t buffer, std::uint16_t count, std::uint32_t position) override {
        if (mode_ == access_mode::read) return dos_failure{dos_error::access_denied};
        if (read_only_drive_) return dos_failure{dos_error::write_protected};
        mark_archive();
        if (count == 0) {
            if (::ftruncate(fd_, position) != 0) return dos_failure{dos_error::access_denied};
            return std::uint16_t{0};
        }
        std::vector<std::uint8_t> bytes(count);
        for (std::uint16_t i = 0; i < count; ++i) bytes[i] = m.mem.read8(buffer + i);
        const ssize_t put = ::pwrite(fd_, bytes.data(), count, position);
        // A full disk takes what fits and tells the rest by the count, as DOS tells it.
        if (put < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) return std::uint16_t{0};
        if (put < 0) return dos_failure{dos_error::access_denied};
        return static_cast<std::uint16_t>(put);
    }

    std::uint32_t size() const override {
        struct stat status {};
        if (::fstat(fd_, &status) != 0) return 0;
        return static_cast<std::uint32_t>(std::min<off_t>(status.st_size, 0xFFFFFFFF));
    }

    dos_stamp stamp() const override {
        struct stat status {};
        return dos_stamp_of(::fstat(fd_, &status) == 0 ? status.st_mtime : 0);
    }

    void set_stamp(dos_stamp stamp) override {
        if (read_only_drive_) return;
        const timespec times[2] = {{0, UTIME_OMIT}, {host_time_of(stamp), 0}};
        ::futimens(fd_, times);
    }

    dos_result<> commit() override {
        if (::fsync(fd_) != 0) return dos_failure{dos_error::access_denied};
        return {};
    }

    std::uint32_t identity() const override {
        struct stat status {};
        return ::fstat(fd_, &status) == 0 ? static_cast<std::uint32_t>(status.st_ino) : 0;
    }

private:
    // A file DOS writes gets its archive bit, for the next backup to take it.
    void mark_archive() {
        if (archive_marked_) return;
        archive_marked_ = true;
        char value[256];
        const ssize_t length = ::fgetxattr(fd_, dosattrib_name, value, sizeof value);
        const auto kept = length > 0 ? parse_dosattrib({value, static_cast<std::size_t>(length)}) : std::nullopt;
        if (kept && (*kept & attribute::archive)) return;
        const std::string text = dosattrib_text(static_cast<std::uint8_t>(kept.value_or(0) | attribute::archive));
        ::fsetxattr(fd_, dosattrib_name, text.data(), text.size(), 0);
    }

    int fd_;
    access_mode mode_;
    bool read_only_drive_;
    bool archive_marked_ = false;
};

// Nothing on the system disk changes: a stamp given to one of its files is dropped.
class system_drive_file : public open_file_data {
public:
    system_drive_file(std::shared_ptr<const std::vector<std::uint8_t>> bytes, access_mode mode)
        : bytes_(std::move(bytes)), mode_(mode) {}

    dos_result<std::uint16_t> read(machine& m, linear_t buffer, std::uint16_t count, std::uint32_t position) override {
        if (mode_ == access_mode::write) return dos_failure{dos_error::access_denied};
        if (position >= bytes_->size()) return std::uint16_t{0};
        const std::size_t n = std::min<std::size_t>(count, bytes_->size() - position);
        for (std::size_t i = 0; i < n; ++i) m.mem.write8(buffer + static_cast<linear_t>(i), (*bytes_)[position + i]);
        return static_cast<std::uint16_t>(n);
    }

    dos_result<std::uint16_t> write(machine&, linear_t, std::uint16_t, std::uint32_t) override {
        if (mode_ == access_mode::read) return dos_failure{dos_error::access_denied};
        return dos_failure{dos_error::write_protected};
    }

    std::uint32_t size() const override { return static_cast<std::uint32_t>(bytes_->size()); }
    dos_stamp stamp() const override { return system_disk_stamp; }
    void set_stamp(dos_stamp) override {}
    dos_result<> commit() override { return {}; }
    std::uint32_t identity() const override { return 0; }  // its files never change

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    access_mode mode_;
};

}  // namespace

std::shared_ptr<open_file_data> host_open_file(int fd, access_mode mode, bool read_only_drive) {
    return std::make_shared<host_file>(fd, mode, read_only_drive);
}

std::shared_ptr<open_file_data> system_open_file(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                 access_mode mode) {
    return std::make_shared<system_drive_file>(std::move(bytes), mode);
}

}  // namespace t1400
