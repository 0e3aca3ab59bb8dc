// A command line taken apart as COMMAND.COM does before it runs anything: the stages of a
// pipe, each with its redirections, and a batch file's replaceable parameters filled in.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace t1400::command {

struct stage {
    std::string text;    // the command and its arguments, redirections taken out
    std::string input;   // "<" file, empty when none
    std::string output;  // ">" or ">>" file, empty when none
    bool append = false;
};

// The stages of `line`, split at '|'.
std::vector<stage> parse_pipeline(const std::string& line);

// A batch line with %0-%9 as the parameters give them, %NAME% as `variable` gives it, and %%
// as one %. A '%' that starts neither is dropped.
std::string expand_batch_line(const std::string& line, const std::vector<std::string>& parameters,
                              const std::function<std::string(const std::string&)>& variable);

}  // namespace t1400::command
