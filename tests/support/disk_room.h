// A host that takes no file beyond a number of bytes, as a disk with that much room left would.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace test_support {

// While it lives, a write past `bytes` into any file fails as a full disk's does.
class disk_room {
public:
    explicit disk_room(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~disk_room() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    disk_room(const disk_room&) = delete;
    disk_room& operator=(const disk_room&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

}  // namespace test_support
