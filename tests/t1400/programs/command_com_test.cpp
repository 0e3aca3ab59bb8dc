#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "t1400/session.h"
#include "terminal/key_decoder.h"

namespace {

// Standard input from a pipe: each byte of `script` once, then the end of input. `taken` counts
// the bytes read; both must outlive the reads.
void pipe_stdin(t1400::machine& m, const std::string& script, std::size_t& taken) {
    taken = 0;
    m.host.read_key = t1400::keys_from_bytes(
        [&script, &taken](int) {
            return taken < script.size() ? static_cast<unsigned char>(script[taken++]) : t1400::byte_stream_end;
        },
        false);
}

// The primary shell fed from a pipe.
std::string run_prompt(t1400::machine& m, const std::string& script) {
    std::size_t taken = 0;
    pipe_stdin(m, script, taken);
    std::string out;
    m.host.write_stdout = [&](std::string_view bytes) { out.append(bytes); };
    t1400::run_shell_prompt(m);
    return out;
}

TEST(command_com, runs_internal_commands_and_programs_from_a_pipe) {
    auto laptop = test_support::booted_laptop();
    const std::string out = run_prompt(*laptop.machine,
                                       "VER\r\n"
                                       "A:\r\n"
                                       "ECHO hello there\r\n"
                                       "SET\r\n"
                                       "PATH A:\\SAMPLES\r\n"
                                       "SET TOOLS=c:\\bin\r\n"
                                       "SET\r\n"
                                       "CD SAMPLES\r\n"
                                       "CD\r\n"
                                       "CD \\\r\n"
                                       "ECHOTAIL one  two\r\n"
                                       "NOSUCH\r\n"
                                       "X:\r\n"
                                       "EXIT\r\n"
                                       "VER\r\n");
    test_support::expect_golden(out, "t1400/programs/golden/prompt_session.txt");
}

// An environment emptied by SET still ends in two zero bytes, so exec's copy for a child and the
// shell's own reading of it agree.
TEST(command_com, an_emptied_environment_stays_one_dos_can_copy) {
    auto laptop = test_support::booted_laptop();
    const std::string out = run_prompt(*laptop.machine,
                                       "SET PATH=\r\n"
                                       "SET COMSPEC=\r\n"
                                       "SET\r\n"
                                       "A:\\SAMPLES\\ECHOTAIL empty\r\n"
                                       "SET A=1\r\n"
                                       "SET\r\n");
    EXPECT_EQ(out,
              "C>SET PATH=\r\n\r\nC>SET COMSPEC=\r\n\r\nC>SET\r\n\r\nC>A:\\SAMPLES\\ECHOTAIL empty\r\n empty\r\n\r\n"
              "C>SET A=1\r\n\r\nC>SET\r\nA=1\r\n\r\nC>");
    const t1400::segment_t master_environment = 0x0E63;
    EXPECT_EQ(t1400::read_asciiz(laptop.machine->mem, master_environment, 0, 160), "A=1");
    EXPECT_EQ(laptop.machine->mem.read8(master_environment, 4), 0);
}

TEST(command_com, ends_at_the_end_of_its_input) {
    auto laptop = test_support::booted_laptop();
    EXPECT_EQ(run_prompt(*laptop.machine, "VER"), "C>VER\r\n\r\nMS-DOS Version 3.30\r\n\r\n\r\nC>");
}

// A line of only Ctrl-Z, piped as typed, is a command line, not the end of the input.
TEST(command_com, takes_a_line_of_only_ctrl_z_as_a_command_line) {
    auto laptop = test_support::booted_laptop();
    EXPECT_EQ(run_prompt(*laptop.machine, "\x1A\r\nVER\r\n"),
              "C>^Z\r\nBad command or file name\r\n\r\nC>VER\r\n\r\nMS-DOS Version 3.30\r\n\r\n\r\nC>");
}

TEST(command_com, started_as_a_program_ends_with_exit_and_frees_its_memory) {
    auto laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;
    const std::string script = "ECHOTAIL inner\r\nEXIT\r\n";  // found along the boot's PATH
    std::size_t taken = 0;
    pipe_stdin(m, script, taken);
    EXPECT_EQ(test_support::exit_code(t1400::run_from_shell(m, "A:\\COMMAND.COM", "")), 0);
    EXPECT_EQ(taken, script.size());
    test_support::expect_golden(*laptop.captured, "t1400/programs/golden/child_shell.txt");
    EXPECT_EQ(m.mem.read16(0x0E6D, 1), 0);  // the child's environment block is free again
}

}  // namespace
