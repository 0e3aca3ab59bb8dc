#include "lapmgr/shell/dispatcher.h"

#include <cstring>

#include "lapmgr/arena/memory_map.h"
#include "lapmgr/arena/vector_listing.h"
#include "lapmgr/loader/load_high.h"
#include "lapmgr/machine/backlight.h"
#include "lapmgr/machine/standby.h"
#include "lapmgr/shell/console.h"
#include "lapmgr/shell/errors.h"
#include "lapmgr/shell/screens.h"
#include "lapmgr/shell/upper_case.h"

namespace lapmgr {

namespace {

// The index of `word` in command_table, or command_table.size() when it is none of them.
std::size_t command_index(const char* word) {
    std::size_t index = 0;
    while (index < command_table.size() && std::strcmp(command_table[index], word) != 0) ++index;
    return index;
}

void run_command(run& r, std::size_t index, char** argv) {
    // The loading commands hand the program word and everything after it on unchanged.
    char** program_args = argv + 2;
    switch (index) {
        case 0:
            show_memory_map(r);
            break;
        case 1:
            list_vectors(r);
            break;
        case 2:
            enter_standby(r);
            break;
        case 3:
            backlight_on(r);
            break;
        case 4:
            backlight_off(r);
            break;
        case 5:
            load_high(r, 0, program_args[0], program_args);
            break;
        case 6:
            load_high(r, 1, program_args[0], program_args);
            break;
        case 7:
            list_error_messages(r);
            break;
    }
}

}  // namespace

void dispatch(run& r, std::int16_t argc, char** argv) {
    clear_screen(r);
    if (argc <= 1) show_usage(r);

    upper_case_ascii(argv[1]);
    const std::size_t index = command_index(argv[1]);
    if (index == command_table.size()) show_usage(r);

    show_banner(r);
    run_command(r, index, argv);
    dos_exit(r.machine, 0);
}

}  // namespace lapmgr
