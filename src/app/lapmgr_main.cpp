// lapmgr WORD ...: runs A:\LAPMGR.EXE on the laptop with that command tail.
#include <cstdio>
#include <string>
#include <vector>

#include "app/machine_run.h"
#include "t1400/session.h"

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    const auto tail = t1400::build_command_tail(words);
    if (!tail) {
        std::fprintf(stderr, "lapmgr: the command line is too long for DOS (at most 126 characters after LAPMGR)\n");
        return 2;
    }
    return app::with_machine(
        "lapmgr", false, [&](t1400::machine& m) { return app::run_dos_program("lapmgr", m, "A:\\LAPMGR.EXE", *tail); });
}
