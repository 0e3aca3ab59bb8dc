#include "app/conventions.h"

#include <cstdio>

namespace app {

bool asks_for_help(std::string_view word) { return word == "--help" || word == "-h"; }
bool asks_for_version(std::string_view word) { return word == "--version"; }

void print_version(std::string_view program) {
    std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(),
                static_cast<int>(project_version.size()), project_version.data());
}

}  // namespace app
