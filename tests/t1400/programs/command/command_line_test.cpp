// Command lines taken apart before anything runs: pipe stages with their redirections, and
// batch lines with their replaceable parameters filled in.
#include "t1400/programs/command/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using t1400::command::stage;

std::string shown(const std::vector<stage>& stages) {
    std::string text;
    for (const stage& s : stages) text += "[" + s.text + "]<" + s.input + (s.append ? ">>" : ">") + s.output + " ";
    return text;
}

TEST(parse_pipeline, takes_redirections_out_of_each_stage) {
    const std::pair<const char*, const char*> cases[] = {
        {"ECHO hi > X.TXT", "[ECHO hi ]<>X.TXT "},
        {"ECHO more>>X.TXT", "[ECHO more]<>>X.TXT "},
        {"SORT<IN.TXT>OUT.TXT", "[SORT]<IN.TXT>OUT.TXT "},
        {"PROG > A.TXT > B.TXT", "[PROG  ]<>B.TXT "},
        {"TYPE A.TXT | SORT | MORE", "[TYPE A.TXT ]<> [ SORT ]<> [ MORE]<> "},
        {"DIR | SORT > LIST.TXT", "[DIR ]<> [ SORT ]<>LIST.TXT "},
        {"ECHO >", "[ECHO ]<> "},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(shown(t1400::command::parse_pipeline(line)), expected) << line;
}

TEST(expand_batch_line, fills_in_parameters_and_variables) {
    const std::vector<std::string> parameters{"TEST", "one", "two"};
    const auto variable = [](const std::string& name) { return name == "WHO" ? std::string("world") : std::string(); };
    const std::pair<const char*, const char*> cases[] = {
        {"ECHO %0 %1 %2 %3", "ECHO TEST one two "},
        {"ECHO 100%% %who%", "ECHO 100% world"},
        {"ECHO %NOSUCH%!", "ECHO !"},
        {"FOR %%F IN (*.*) DO ECHO %%F", "FOR %F IN (*.*) DO ECHO %F"},
        {"ECHO 50% off", "ECHO 50 off"},
        {"ECHO trailing %", "ECHO trailing "},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(t1400::command::expand_batch_line(line, parameters, variable), expected) << line;
}

}  // namespace
