#include "t1400/dos/port_devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "t1400/dos/critical_error.h"
#include "t1400/dos/errors.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

constexpr std::uint16_t character_device_attribute = 0x8000;

const std::string& host_file_of(const machine& m, port_device port) {
    return port == port_device::auxiliary ? m.settings.aux_file : m.settings.prn_file;
}

// Appends what is left of the bytes from `done` on; gives the device error that stopped it, if any.
std::optional<std::uint8_t> append(const std::string& path, std::string_view bytes, std::size_t& done) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return device_error::not_ready;
    std::optional<std::uint8_t> failure;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failure = device_error::write_fault;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    ::close(fd);
    return failure;
}

}  // namespace

std::optional<port_device> port_of_device_name(std::string_view fcb_name) {
    const std::string_view name = fcb_name.substr(0, fcb_name.find(' '));
    if (name == "AUX" || name == "COM1") return port_device::auxiliary;
    if (name == "PRN" || name == "LPT1") return port_device::printer;
    return std::nullopt;
}

offset_t port_device_header(port_device port) {
    return port == port_device::auxiliary ? layout::dos_aux_device : layout::dos_prn_device;
}

void write_port_device_headers(memory& mem) {
    for (const auto& [port, name] :
         {std::pair{port_device::auxiliary, "AUX     "}, {port_device::printer, "PRN     "}}) {
        const offset_t at = port_device_header(port);
        mem.write16(layout::dos_data_segment, at, 0xFFFF);  // the next header: none
        mem.write16(layout::dos_data_segment, static_cast<offset_t>(at + 2), 0xFFFF);
        mem.write16(layout::dos_data_segment, static_cast<offset_t>(at + 4), character_device_attribute);
        for (offset_t i = 0; i < 8; ++i)
            mem.write8(layout::dos_data_segment, static_cast<offset_t>(at + 10 + i),
                       static_cast<std::uint8_t>(name[i]));
    }
}

std::optional<std::uint8_t> append_to_port_file(const machine& m, port_device port, std::string_view bytes) {
    const std::string& path = host_file_of(m, port);
    std::size_t done = 0;
    return path.empty() ? std::nullopt : append(path, bytes, done);
}

dos_result<std::uint16_t> write_to_port(machine& m, const cpu_regs& call, port_device port, linear_t buffer,
                                        std::uint16_t count) {
    const std::string& path = host_file_of(m, port);
    if (path.empty() || count == 0) return count;
    std::string bytes(count, '\0');
    for (std::uint16_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(m.mem.read8(buffer + i));
    std::size_t done = 0;
    while (const auto failure = append(path, bytes, done)) {
        write_port_device_headers(m.mem);  // for a machine resumed from an image older than they are
        switch (raise_device_error(m, call, {port_device_header(port), *failure, true})) {
            case critical_action::retry:
                continue;
            case critical_action::ignore:
                return count;
            case critical_action::fail:
            case critical_action::abort:
                return dos_failure{failed_call_error(call)};
        }
    }
    return count;
}

}  // namespace t1400
