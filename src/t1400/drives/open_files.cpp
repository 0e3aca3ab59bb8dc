#include "t1400/drives/open_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "t1400/drives/drive.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr std::uint16_t not_written_since_open = 0x40;  // IOCTL device information bit

// The position `distance` from `origin` (0 start, 1 current, 2 end).
dos_result<std::uint32_t> moved_position(std::uint32_t current, std::uint32_t end, std::int32_t distance,
                                         std::uint8_t origin) {
    std::uint32_t base = 0;
    switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = current;
            break;
        case 2:
            base = end;
            break;
        default:
            return dos_failure{dos_error::invalid_function};
    }
    return static_cast<std::uint32_t>(base + static_cast<std::uint32_t>(distance));
}

class host_file : public open_file_data {
public:
    host_file(int fd, access_mode mode) : fd_(fd), mode_(mode) {}
    ~host_file() override {
        if (stamp_set_) apply_stamp();  // writes since the stamp was set moved the host's
        ::close(fd_);
    }
    host_file(const host_file&) = delete;
    host_file& operator=(const host_file&) = delete;

    dos_result<std::uint16_t> read(machine& m, linear_t buffer, std::uint16_t count) override {
        if (mode_ == access_mode::write) return dos_failure{dos_error::access_denied};
        std::vector<std::uint8_t> bytes(count);
        const ssize_t got = ::pread(fd_, bytes.data(), count, position_);
        if (got < 0) return dos_failure{dos_error::access_denied};
        for (ssize_t i = 0; i < got; ++i)
            m.mem.write8(buffer + static_cast<linear_t>(i), bytes[static_cast<std::size_t>(i)]);
        position_ += static_cast<std::uint32_t>(got);
        return static_cast<std::uint16_t>(got);
    }

    dos_result<std::uint16_t> write(machine& m, linear_t buffer, std::uint16_t count) override {
        if (mode_ == access_mode::read) return dos_failure{dos_error::access_denied};
        written_ = true;
        // A write of no bytes sets the file's end at the position, as DOS does.
        if (count == 0) {
            if (::ftruncate(fd_, position_) != 0) return dos_failure{dos_error::access_denied};
            return std::uint16_t{0};
        }
        std::vector<std::uint8_t> bytes(count);
        for (std::uint16_t i = 0; i < count; ++i) bytes[i] = m.mem.read8(buffer + i);
        const ssize_t put = ::pwrite(fd_, bytes.data(), count, position_);
        if (put < 0) return dos_failure{dos_error::access_denied};
        position_ += static_cast<std::uint32_t>(put);
        return static_cast<std::uint16_t>(put);
    }

    dos_result<std::uint32_t> seek(std::int32_t distance, std::uint8_t origin) override {
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        const auto moved = moved_position(position_, static_cast<std::uint32_t>(end < 0 ? 0 : end), distance, origin);
        if (moved.ok()) position_ = *moved;
        return moved;
    }

    std::uint16_t device_info() const override { return written_ ? drive_c : (drive_c | not_written_since_open); }

    dos_stamp stamp() const override {
        if (stamp_set_) return stamp_;
        struct stat status {};
        return dos_stamp_of(::fstat(fd_, &status) == 0 ? status.st_mtime : 0);
    }

    void set_stamp(dos_stamp stamp) override {
        stamp_ = stamp;
        stamp_set_ = true;
        apply_stamp();
    }

private:
    void apply_stamp() const {
        const timespec times[2] = {{0, UTIME_OMIT}, {host_time_of(stamp_), 0}};
        ::futimens(fd_, times);
    }

    int fd_;
    access_mode mode_;
    dos_stamp stamp_;
    bool stamp_set_ = false;
    std::uint32_t position_ = 0;
    bool written_ = false;
};

class system_drive_file : public open_file_data {
public:
    system_drive_file(std::shared_ptr<const std::vector<std::uint8_t>> bytes, dos_stamp stamp)
        : bytes_(std::move(bytes)), stamp_(stamp) {}

    dos_result<std::uint16_t> read(machine& m, linear_t buffer, std::uint16_t count) override {
        if (position_ >= bytes_->size()) return std::uint16_t{0};
        const std::size_t n = std::min<std::size_t>(count, bytes_->size() - position_);
        for (std::size_t i = 0; i < n; ++i) m.mem.write8(buffer + static_cast<linear_t>(i), (*bytes_)[position_ + i]);
        position_ += static_cast<std::uint32_t>(n);
        return static_cast<std::uint16_t>(n);
    }

    dos_result<std::uint16_t> write(machine&, linear_t, std::uint16_t) override {
        return dos_failure{dos_error::access_denied};
    }

    dos_result<std::uint32_t> seek(std::int32_t distance, std::uint8_t origin) override {
        const auto moved = moved_position(position_, static_cast<std::uint32_t>(bytes_->size()), distance, origin);
        if (moved.ok()) position_ = *moved;
        return moved;
    }

    std::uint16_t device_info() const override { return drive_a | not_written_since_open; }

    // A stamp set is kept until the close, which has nothing to write it to.
    dos_stamp stamp() const override { return stamp_; }
    void set_stamp(dos_stamp stamp) override { stamp_ = stamp; }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    dos_stamp stamp_;
    std::uint32_t position_ = 0;
};

}  // namespace

std::shared_ptr<open_file_data> host_open_file(int fd, access_mode mode) {
    return std::make_shared<host_file>(fd, mode);
}

std::shared_ptr<open_file_data> system_open_file(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                 dos_stamp stamp) {
    return std::make_shared<system_drive_file>(std::move(bytes), stamp);
}

}  // namespace t1400
