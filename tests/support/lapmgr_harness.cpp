#include "support/lapmgr_harness.h"

#include "app/system_drive.h"
#include "support/golden.h"
#include "t1400/bios/video.h"
#include "t1400/session.h"
#include "terminal/screen_text.h"

namespace test_support {

namespace {

test_laptop booted(bool terminal, unsigned memory_kb) {
    test_laptop laptop{std::make_unique<t1400::machine>(), std::make_shared<std::string>(),
                       std::make_unique<t1400::stream_view>()};
    t1400::machine& m = *laptop.machine;
    m.settings.memory_kb = memory_kb;
    t1400::cold_boot(m);
    m.host.stdout_is_terminal = terminal;
    if (terminal) t1400::attach_stream_view(m, *laptop.terminal);
    m.host.write_stdout = [out = laptop.captured](std::string_view bytes) { out->append(bytes); };
    m.host.write_stderr = [](std::string_view) {};
    app::equip_machine(m);
    return laptop;
}

}  // namespace

test_laptop booted_laptop(bool terminal) { return booted(terminal, 640); }

test_laptop booted_laptop_with(unsigned memory_kb) { return booted(false, memory_kb); }

std::optional<int> exit_code(const t1400::dos_result<std::uint8_t>& run) {
    if (!run.ok()) return std::nullopt;
    return *run;
}

lapmgr_result run_lapmgr(t1400::machine& m, const std::vector<std::string>& words) {
    std::string out;
    auto previous = m.host.write_stdout;
    m.host.write_stdout = [&](std::string_view bytes) {
        out.append(bytes);
        if (previous) previous(bytes);
    };
    const auto tail = t1400::build_command_tail(words);
    lapmgr_result result;
    if (tail) result.exit_code = exit_code(t1400::run_from_shell(m, "A:\\LAPMGR.EXE", *tail)).value_or(-1);
    m.host.write_stdout = previous;
    result.out = out;
    return result;
}

std::string banner() { return read_golden("lapmgr/shell/golden/banner.txt"); }

std::string screen_text(const t1400::machine& m) { return t1400::screen_text(m, false); }

}  // namespace test_support
