// t1400's commands: each one's name, its words, what it does, and how it runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

struct t1400_command {
    std::string_view name;
    std::string_view arguments;    // as the usage line shows them
    std::string_view summary;      // one line for the list of commands
    std::string_view details;      // what `t1400 help NAME` adds
    std::size_t fewest_words = 0;  // after the name
    std::size_t most_words = 0;
    // Runs on the words after the name; gives the exit status (2 for words it cannot use).
    int (*run)(const std::vector<std::string>& words);
};

const std::vector<t1400_command>& t1400_commands();

// The whole of a t1400 run: conventions (--help, -h, --version, help COMMAND), then a command.
int run_t1400(const std::vector<std::string>& words);

}  // namespace app
