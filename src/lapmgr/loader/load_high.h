// LOAD and LOAD_AND_INIT: run a program so that DOS places it in the upper 128K at DC00h.
#pragma once

#include <cstdint>

#include "lapmgr/run.h"

namespace lapmgr {

// init_first: 0 for LOAD, anything else for LOAD_AND_INIT. program: the word after the command
// word, null when absent. args: null-terminated, starting with that same word.
// Returns 0 after a completed load; every failure ends the process in report_error.
std::int16_t load_high(run& r, std::int16_t init_first, const char* program, char** args);

// Writes the header of a fresh, empty upper arena at DC00h: one free block of 1FFFh paragraphs.
void init_upper_arena(run& r);

}  // namespace lapmgr
