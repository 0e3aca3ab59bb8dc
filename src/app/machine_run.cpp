#include "app/machine_run.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/host_console.h"
#include "app/system_drive.h"
#include "t1400/bios/clock.h"
#include "t1400/image.h"
#include "t1400/machine.h"
#include "t1400/session.h"

namespace app {

int with_machine(const char* program, bool fresh, const std::function<int(t1400::machine&)>& work) {
    try {
        auto m = std::make_unique<t1400::machine>();
        m->settings = t1400::read_settings(t1400::host_environment(), std::filesystem::current_path().string());
        t1400::image_session image(m->settings.image_path, [&] {
            std::fprintf(stderr, "%s: waiting for another run of this machine to finish\n", program);
        });
        if (fresh) {
            image.start_fresh();
            t1400::cold_boot(*m);
        } else if (image.load(*m) == t1400::image_found::absent) {
            t1400::cold_boot(*m);
        } else {
            t1400::set_ticks_from_clock(*m);  // the BIOS counted on while the machine was put away
        }
        host_console console(*m);
        equip_machine(*m);
        const int result = work(*m);
        image.save(*m);
        return result;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

int run_dos_program(const char* program, t1400::machine& m, const std::string& program_path, const std::string& tail) {
    const auto code = t1400::run_from_shell(m, program_path, tail);
    if (code.ok()) return *code;
    std::fprintf(stderr, "%s: DOS could not start %s (error %u)\n", program, program_path.c_str(),
                 unsigned{code.error()});
    return 1;
}

}  // namespace app
