// What every host command answers before the laptop starts.
#pragma once

#include <string_view>

namespace app {

constexpr std::string_view project_version = PROJECT_VERSION;

bool asks_for_help(std::string_view word);     // --help or -h
bool asks_for_version(std::string_view word);  // --version

// "NAME VERSION" on standard output.
void print_version(std::string_view program);

}  // namespace app
