#include "app/host_console.h"

#include <unistd.h>

#include <string_view>

#include "t1400/machine.h"

namespace app {

namespace {
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) return;  // like the C runtime, LAPMGR does not learn of failed writes
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}
}  // namespace

void attach_host_console(t1400::machine& m) {
    m.host.stdout_is_terminal = ::isatty(STDOUT_FILENO) == 1;
    m.host.write_stdout = [](std::string_view bytes) { write_all(STDOUT_FILENO, bytes); };
    m.host.write_stderr = [](std::string_view bytes) { write_all(STDERR_FILENO, bytes); };
}

}  // namespace app
