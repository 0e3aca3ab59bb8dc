#include "t1400/image.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "t1400/image_checksum.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr std::string_view fresh_start_hint = "; it was left as it is; 't1400 reset' starts a fresh machine";

// Header field offsets, as the layout in image.h lists them.
constexpr std::size_t at_version = 8;
constexpr std::size_t at_header_size = 12;
constexpr std::size_t at_memory_offset = 16;
constexpr std::size_t at_memory_length = 20;
constexpr std::size_t at_clock_offset = 24;
constexpr std::size_t at_standby_requests = 32;
constexpr std::size_t at_backlight = 36;
constexpr std::size_t at_interrupts = 37;

std::uint64_t get_le(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

void put_le(std::span<std::uint8_t> bytes, std::size_t at, int width, std::uint64_t value) {
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The path as the user would type it: their home folder as "~".
std::string shown(const std::string& path) {
    const char* home_variable = std::getenv("HOME");
    std::string home = home_variable ? home_variable : "";
    while (!home.empty() && home.back() == '/') home.pop_back();
    if (!home.empty() && path.starts_with(home + "/")) return "~" + path.substr(home.size());
    return path;
}

image_error rejected(image_problem problem, const std::string& path, const std::string& what) {
    return image_error(problem, "t1400: machine image " + shown(path) + " " + what + std::string(fresh_start_hint));
}

image_error foreign_file(const std::string& path) {
    return image_error(image_problem::foreign, "t1400: " + shown(path) +
                                                   " is not a t1400 machine image; it was left as it is; "
                                                   "set T1400_IMAGE to another path, or move the file away");
}

image_error host_refused(const std::string& what, int error_number) {
    return image_error(image_problem::io_failure, "t1400: " + what + ": " + std::strerror(error_number));
}

class file_descriptor {
public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    int get() const { return fd_; }
    // Closing is where some file systems report a failed write.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Up to `limit` bytes of the file; nothing when it does not exist.
std::optional<std::vector<std::uint8_t>> read_prefix(const std::string& path, std::size_t limit) {
    const file_descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw host_refused("cannot read machine image " + shown(path), errno);
    }
    std::vector<std::uint8_t> bytes(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, limit - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw host_refused("cannot read machine image " + shown(path), errno);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

bool starts_like_an_image(std::span<const std::uint8_t> bytes) {
    const std::size_t compared = std::min(bytes.size(), image_magic.size());
    return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(compared), image_magic.begin());
}

image_error truncated(const std::string& path, std::size_t size) {
    return rejected(image_problem::truncated, path,
                    "is truncated (" + std::to_string(size) + " of " + std::to_string(image_file_size) + " bytes)");
}

// Every reason an image file can be refused, in the order that names the most telling one.
void check_image(std::span<const std::uint8_t> image, const std::string& path) {
    const std::size_t size = image.size();
    if (!starts_like_an_image(image)) throw foreign_file(path);
    if (size < at_version + 4) throw truncated(path, size);
    const auto version = get_le(image, at_version, 4);
    if (version != image_format_version) {
        throw rejected(image_problem::other_version, path,
                       "has format version " + std::to_string(version) + ", and this t1400 reads version " +
                           std::to_string(image_format_version));
    }
    if (size < image_file_size) throw truncated(path, size);
    if (size > image_file_size) throw rejected(image_problem::damaged, path, "is damaged (size)");
    if (image_crc32(image.first(image_checksum_offset)) != get_le(image, image_checksum_offset, 4))
        throw rejected(image_problem::damaged, path, "is damaged (checksum)");
}

// The bytes before the memory; the memory itself is written straight from the machine.
std::array<std::uint8_t, image_memory_offset> image_header(const machine& m) {
    std::array<std::uint8_t, image_memory_offset> header{};
    std::copy(image_magic.begin(), image_magic.end(), header.begin());
    put_le(header, at_version, 4, image_format_version);
    put_le(header, at_header_size, 4, image_header_size);
    put_le(header, at_memory_offset, 4, image_memory_offset);
    put_le(header, at_memory_length, 4, memory_size);
    put_le(header, at_clock_offset, 8, static_cast<std::uint64_t>(m.clock_offset_seconds));
    put_le(header, at_standby_requests, 4, m.standby_requests_seen);
    header[at_backlight] = m.backlight_port;
    header[at_interrupts] = m.interrupts_enabled ? 1 : 0;
    return header;
}

std::filesystem::path folder_of(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// 0, or the errno of the step that failed.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
    return 0;
}

int write_durably(int fd, std::initializer_list<std::span<const std::uint8_t>> pieces) {
    for (const auto piece : pieces)
        if (const int error_number = write_all(fd, piece)) return error_number;
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The rename is durable only once the folder's entry is on disk too.
void sync_folder(const std::filesystem::path& folder) {
    const file_descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

void create_missing_folders(const std::filesystem::path& folder) {
    std::filesystem::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            throw host_refused("cannot create folder " + shown(prefix.string()) + " for the machine image", errno);
    }
}

void take_image(machine& m, std::span<const std::uint8_t> image, const std::string& path) {
    check_image(image, path);
    const auto memory = image.subspan(image_memory_offset, memory_size);
    std::copy(memory.begin(), memory.end(), m.mem.raw().begin());
    m.mem.standby_request_written = false;
    m.clock_offset_seconds = static_cast<std::int64_t>(get_le(image, at_clock_offset, 8));
    m.standby_requests_seen = static_cast<unsigned>(get_le(image, at_standby_requests, 4));
    m.backlight_port = image[at_backlight];
    m.interrupts_enabled = image[at_interrupts] != 0;
}

}  // namespace

image_found load_image(machine& m, const std::string& path) {
    const auto image = read_prefix(path, image_file_size + 1);
    if (!image) return image_found::absent;
    take_image(m, *image, path);
    return image_found::loaded;
}

void save_image(const machine& m, const std::string& path) {
    const auto header = image_header(m);
    const auto memory = m.mem.raw();
    std::array<std::uint8_t, 4> checksum{};
    put_le(checksum, 0, 4, image_crc32(memory, image_crc32(header)));
    const auto refused = [&](int error_number) {
        return image_error(image_problem::io_failure, "t1400: cannot write machine image " + shown(path) + ": " +
                                                          std::strerror(error_number) +
                                                          "; any image there was left as it is");
    };
    std::string temporary = path + ".tmp-XXXXXX";
    file_descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) throw refused(errno);
    int error_number = write_durably(file.get(), {header, memory, checksum});
    if (file.close() != 0 && error_number == 0) error_number = errno;
    if (error_number == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error_number = errno;
    if (error_number != 0) {
        ::unlink(temporary.c_str());
        throw refused(error_number);
    }
    sync_folder(folder_of(path));
}

image_lock::image_lock(const std::string& image_path, const std::function<void()>& on_wait) : fd_(-1) {
    create_missing_folders(folder_of(image_path));
    const std::string lock_path = image_path + ".lock";
    fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw host_refused("cannot lock machine image " + shown(lock_path), errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) {
        if (on_wait) on_wait();
        int result;
        do result = ::flock(fd_, LOCK_EX);
        while (result != 0 && errno == EINTR);
        if (result == 0) return;
    }
    const int error_number = errno;
    ::close(fd_);
    throw host_refused("cannot lock machine image " + shown(lock_path), error_number);
}

image_lock::~image_lock() { ::close(fd_); }

bool image_in_use(const std::string& image_path) {
    const file_descriptor lock(::open((image_path + ".lock").c_str(), O_RDONLY | O_CLOEXEC));
    if (lock.get() < 0) return false;
    if (::flock(lock.get(), LOCK_SH | LOCK_NB) == 0) return false;  // released when closed
    return errno == EWOULDBLOCK;
}

image_session::image_session(const std::string& image_path, const std::function<void()>& on_wait)
    : path_(image_path), lock_(image_path, on_wait) {}

image_found image_session::load(machine& m) {
    state_ = state::rejected;
    const image_found found = load_image(m, path_);
    state_ = state::readable;
    return found;
}

void image_session::start_fresh() {
    state_ = state::rejected;
    const auto start = read_prefix(path_, image_magic.size());
    if (start && !starts_like_an_image(*start)) throw foreign_file(path_);
    state_ = state::readable;
}

void image_session::save(const machine& m) {
    if (state_ != state::readable)
        throw std::logic_error("machine image " + path_ + " saved without a successful load or fresh start");
    save_image(m, path_);
}

}  // namespace t1400
