#include "lapmgr/shell/dispatcher.h"

#include <array>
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

// A command word and its operation. `program_args` is the vector from the word after the
// command word on, the program word and its parameters, which the loading commands hand on
// unchanged.
struct command {
    const char* word;
    void (*operation)(run& r, char** program_args);
};

// The words are matched in this order, whole word against whole word.
constexpr std::array<command, 8> command_table{{
    {"MAP", [](run& r, char**) { show_memory_map(r); }},
    {"INT_TABLE", [](run& r, char**) { list_vectors(r); }},
    {"SHUTUP", [](run& r, char**) { enter_standby(r); }},
    {"BLON", [](run& r, char**) { backlight_on(r); }},
    {"BLOFF", [](run& r, char**) { backlight_off(r); }},
    {"LOAD", [](run& r, char** program_args) { load_high(r, 0, program_args[0], program_args); }},
    {"LOAD_AND_INIT", [](run& r, char** program_args) { load_high(r, 1, program_args[0], program_args); }},
    {"ERRMSG", [](run& r, char**) { list_error_messages(r); }},
}};

const command* find_command(const char* word) {
    for (const command& each : command_table)
        if (std::strcmp(each.word, word) == 0) return &each;
    return nullptr;
}

}  // namespace

void dispatch(run& r, std::int16_t argc, char** argv) {
    clear_screen(r);
    if (argc <= 1) show_usage(r);

    upper_case_ascii(argv[1]);
    const command* found = find_command(argv[1]);
    if (!found) show_usage(r);

    show_banner(r);
    found->operation(r, argv + 2);
    dos_exit(r.machine, 0);
}

}  // namespace lapmgr
