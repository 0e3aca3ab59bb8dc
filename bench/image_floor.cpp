// The least a run of the machine must do: read its image, check the checksum, and write it back
// atomically (a temporary beside it, synced, renamed); with --read, the least a run that changes
// nothing must do: read and check. The speed script measures lapmgr against both.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const bool read_only = argc == 3 && std::string(argv[1]) == "--read";
    if (argc != 2 && !read_only) {
        std::fprintf(stderr, "usage: image_floor [--read] IMAGE\n");
        return 2;
    }
    const std::string path = argv[argc - 1];
    constexpr std::size_t checksum_at = 4096 + 0x100000;
    std::vector<std::uint8_t> image(checksum_at + 4);
    const int in = ::open(path.c_str(), O_RDONLY);
    if (in < 0 || ::read(in, image.data(), image.size()) != static_cast<ssize_t>(image.size())) {
        std::fprintf(stderr, "image_floor: cannot read %s; run 'lapmgr MAP' with T1400_IMAGE set to it first\n",
                     path.c_str());
        return 1;
    }
    ::close(in);
    const auto crc = static_cast<std::uint32_t>(::crc32_z(0, image.data(), checksum_at));
    const std::uint32_t stored = image[checksum_at] | image[checksum_at + 1] << 8 | image[checksum_at + 2] << 16 |
                                 static_cast<std::uint32_t>(image[checksum_at + 3]) << 24;
    if (crc != stored) {
        std::fprintf(stderr, "image_floor: %s is damaged (checksum)\n", path.c_str());
        return 1;
    }
    if (read_only) return 0;
    std::string temporary = path + ".tmp-XXXXXX";
    const int out = ::mkstemp(temporary.data());
    const bool written = out >= 0 && ::write(out, image.data(), image.size()) == static_cast<ssize_t>(image.size()) &&
                         ::fsync(out) == 0 && ::close(out) == 0 && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
        std::fprintf(stderr, "image_floor: cannot write %s\n", path.c_str());
        return 1;
    }
    const std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}
