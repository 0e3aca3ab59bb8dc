// lapmgr WORD ...: runs A:\LAPMGR.EXE on the laptop with that command tail.
#include <cstdio>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/host_arguments.h"
#include "app/machine_run.h"
#include "t1400/session.h"

int main(int argc, char** argv) {
    const auto words = app::dos_words("lapmgr", std::vector<std::string>(argv + 1, argv + argc));
    if (!words) return app::exit_status::command_line;
    const auto tail = t1400::build_command_tail(*words);
    if (!tail) {
        std::fprintf(stderr, "lapmgr: the command line is too long for DOS (at most 126 characters after LAPMGR)\n");
        return app::exit_status::command_line;
    }
    return app::with_machine(
        "lapmgr", false, [&](t1400::machine& m) { return app::run_dos_program("lapmgr", m, "A:\\LAPMGR.EXE", *tail); });
}
