// A session at the primary DOS prompt, fed from a script as a pipe feeds it, on a laptop whose
// drive C: is a new folder: what it printed, then every file drive C: holds afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "t1400/machine.h"

namespace test_support {

struct c_file {
    std::string name;  // relative to the folder; "SUB/NAME.TXT" makes the folder SUB too
    std::string bytes;
};

struct prompt_session {
    std::vector<c_file> files;  // drive C:'s files at the start, all with one time stamp
    std::string script;         // the keys typed, one byte each
    // Runs on the booted laptop before the prompt comes up, with drive C:'s folder made.
    std::function<void(t1400::machine&)> prepare;
};

struct prompt_session_run {
    std::string output;   // standard output as the host received it
    std::string screen;   // the screen's rows afterwards, blanks at their ends and blank rows at the end left out
    int return_code = 0;  // the shell's: the last program's
    std::string drive_c;  // each file of drive C:, its path, size and bytes, in name order
    std::string clock;    // the machine's clock afterwards
};

prompt_session_run run_prompt_session(const prompt_session& session);

// The transcript: standard output as the host received it, the shell's return code, each file
// of drive C: (its path, size and bytes, in name order) and the machine's clock afterwards. The
// clock is held at 1990-06-15 13:45 while the session runs, so DATE, TIME and DIR read the
// same every time.
std::string prompt_session_transcript(const prompt_session& session);

// A command line typed at the prompt over `files`, then `keys` (answers to DOS's questions),
// refused: the screen shows `screen` (standard error and DOS's questions), standard output holds
// the echoed line, `output` and the next prompt, and the return code is `exit_code`. The run, for
// what a caller checks besides.
prompt_session_run expect_refused(const std::vector<c_file>& files, const std::string& command_line,
                                  const std::string& keys, const std::string& screen, const std::string& output,
                                  int exit_code);

}  // namespace test_support
