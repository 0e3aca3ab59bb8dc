// Batch files: their lines, one at a time as COMMAND.COM reads them (the file reopened for each,
// so it may change while it runs), and the commands that only make sense in them.
#pragma once

#include <string>

#include "t1400/programs/command/shell.h"

namespace t1400::command {

// Starts the batch file at `path` with the parameters of `line` (%0 the command word): nested
// when `called`, else in place of the batch file running now.
void start_batch(shell& s, const std::string& path, const std::string& word, const std::string& tail, bool called);

// Runs the next line of the innermost batch file, or ends that file.
void run_batch_line(shell& s);

// After Ctrl-C ended a program that a batch file ran: "Terminate batch job (Y/N)?", and with Y
// every batch file running ends.
void ask_to_end_batches(shell& s);

// What the shell does once DOS aborted one of its calls: after Ctrl-C in a batch file it asks
// whether to end it; the command it was running is left either way.
void settle_aborted_call(shell& s, const shell_call_aborted& aborted);

void command_echo(shell& s, const std::string& rest);
void command_pause(shell& s);
void command_goto(shell& s, const std::string& argument);
void command_shift(shell& s);
void command_if(shell& s, const std::string& argument);
void command_for(shell& s, const std::string& argument);
void command_call(shell& s, const std::string& argument);

}  // namespace t1400::command
