// The two host commands as a user runs them: one image file carried from run to run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/fixture_programs.h"
#include "support/golden.h"
#include "support/png_file.h"
#include "t1400/image.h"

namespace {

struct command_result {
    std::string out;
    int exit_code = -1;
};

class front_end : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/t1400-front-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string image() const { return folder_ + "/machine.img"; }

    // Runs a shell command line with the test's image and drive C:, standard error kept apart.
    command_result run(const std::string& command) const {
        const std::string line = "cd " + folder_ + " && export T1400_IMAGE=" + image() + " T1400_DRIVE_C=" + folder_ +
                                 " && " + command + " 2>" + folder_ + "/stderr.txt";
        command_result result;
        FILE* pipe = ::popen(line.c_str(), "r");
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
        const int status = ::pclose(pipe);
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
    std::string error_output() const { return test_support::read_file(folder_ + "/stderr.txt"); }

    void write_file(const std::string& name, const std::string& bytes) const {
        FILE* file = std::fopen((folder_ + "/" + name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    void write_fixture(const std::string& name) const {
        for (const fixtures::fixture_program& fixture : fixtures::fixture_programs())
            if (fixture.dos_name == name)
                return write_file(name, std::string(fixture.bytes, fixture.bytes + fixture.size));
        ADD_FAILURE() << "no fixture " << name;
    }

    std::string folder_;
};

const std::string lapmgr = LAPMGR_BINARY;
const std::string t1400_binary = T1400_BINARY;

TEST_F(front_end, a_resident_program_outlives_the_run_that_loaded_it) {
    ASSERT_EQ(run(lapmgr + " LOAD_AND_INIT 'A:\\SAMPLES\\CLOCK.COM'").exit_code, 0);
    const command_result map = run(lapmgr + " map");
    EXPECT_EQ(map.exit_code, 0);
    test_support::expect_golden(map.out, "app/golden/map_after_clock.txt");
    const command_result blocks = run(t1400_binary + " blocks");
    test_support::expect_golden(blocks.out, "app/golden/blocks_after_map.txt");
}

TEST_F(front_end, a_shell_started_by_load_sees_both_arenas_through_the_bridge) {
    const command_result run_shell = run("printf 'LAPMGR MAP\\r\\nEXIT\\r\\n' | " + lapmgr + " LOAD COMMAND.COM");
    EXPECT_EQ(run_shell.exit_code, 0);
    test_support::expect_golden(run_shell.out, "app/golden/shell_under_load.txt");
}

// Programs that misbehave as a user's might: each ends with a clear line on stderr within the
// budget, a later LAPMGR says why it could not run, and the image stays readable.
TEST_F(front_end, misbehaving_programs_end_with_a_message_and_leave_a_readable_image) {
    const std::string budget = "T1400_CPU_BUDGET=3000000 ";
    const char* programs[] = {"LOOPCLI.COM", "LOOPSTI.COM", "AAM0.COM",    "LOWCHAIN.COM", "HICHAIN.COM",  "IRET21.COM",
                              "JUNK21.COM",  "KEEP0.COM",   "KEEPALL.COM", "FREEDOS.COM",  "EXECDEEP.COM", "COLS0.COM"};
    std::string report;
    for (const std::string program : programs) {
        SCOPED_TRACE(program);
        write_fixture(program);
        ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
        const int ran = run(budget + t1400_binary + " run C:" + program).exit_code;
        report += program + ": exit " + std::to_string(ran) + "\n" + error_output();
        const int map = run(budget + lapmgr + " MAP").exit_code;
        report += "  then lapmgr MAP: exit " + std::to_string(map) + "\n" + error_output();
        EXPECT_EQ(run(t1400_binary + " info").exit_code, 0) << error_output();
    }
    test_support::expect_golden(report, "app/golden/misbehaving_programs.txt");
}

// Programs that tell the laptop's V20 from other processors, or meet what only it does: each
// through `t1400 run` on a fresh machine, with what it prints, what the machine says and its
// status; a program written for a 386 leaves nothing behind for the next one.
TEST_F(front_end, programs_see_the_v20_as_it_is) {
    const std::vector<std::vector<std::string>> runs = {
        {"FPUPROBE.COM"}, {"DIV0.COM"},     {"CPUCLASS.COM"},
        {"BOUND.COM"},    {"TRAPFLAG.COM"}, {"OPS386.COM", "CPUCLASS.COM"},
        {"WRAP.COM"},
    };
    std::string report;
    for (const std::vector<std::string>& programs : runs) {
        ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
        for (const std::string& program : programs) {
            write_fixture(program);
            const command_result ran = run("T1400_CPU_BUDGET=3000000 " + t1400_binary + " run C:" + program);
            report += "> " + program + "\n" + ran.out + error_output() + "exit " + std::to_string(ran.exit_code) + "\n";
        }
    }
    test_support::expect_golden(report, "app/golden/v20_programs.txt");
}

// LAPMGR starts and loads the program, whose hook then keeps LAPMGR's own later calls, its exit
// among them, from DOS: the run is said to have lost its calls, not to have ended by Ctrl-C.
TEST_F(front_end, a_hook_that_swallows_lapmgrs_exit_is_named) {
    write_fixture("IRET21.COM");
    ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
    EXPECT_EQ(run(lapmgr + " LOAD C:IRET21.COM").exit_code, 125);
    EXPECT_EQ(error_output(),
              "lapmgr: A:\\LAPMGR.EXE started, but its calls stopped reaching DOS: INT 21h is hooked by a handler at "
              "DC07:0102 that did not pass the call on; 't1400 reset' starts afresh\n");
}

// The shell looking for the program loops over its calls, which the hook sends back as if they
// had found a file each: the time of that loop is the shell's own budget, which ends it.
TEST_F(front_end, a_run_whose_shell_calls_a_hook_sends_back_ends_within_the_time_budget) {
    write_fixture("IRET21.COM");
    write_fixture("EXIT5.COM");
    ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
    ASSERT_EQ(run(t1400_binary + " run C:IRET21.COM").exit_code, 0);
    EXPECT_EQ(run("T1400_CPU_SECONDS=0.2 " + t1400_binary + " run C:EXIT5.COM").exit_code, 125);
    EXPECT_EQ(error_output(),
              "t1400: the DOS prompt cannot go on: a resident handler stopped in its INT 21h call (the handler of INT "
              "21h in block 0E73 of DOS's arena, owner 0E74 C:IRET21.COM: used up its time budget (0.2 seconds) at "
              "0E74:0102); 't1400 reset' starts afresh\n");
}

// A resident INT 21h handler that sends the prompt's calls back unanswered, or stops in them:
// the prompt ends with one line naming the handler, and the machine is kept as it left it. The
// return code asked for when the program that hooked it ends meets the handler first: that stop
// is told on its own.
TEST_F(front_end, a_prompt_whose_calls_no_longer_reach_dos_ends_with_a_line) {
    const std::string prompt = " | T1400_CPU_BUDGET=3000000 " + t1400_binary + " prompt";
    const struct {
        std::string program, stopped, cut_off;
    } cases[] = {
        {"IRET21.COM", "", "a resident handler at 0E74:0102 keeps its INT 21h calls from DOS"},
        {"JUNK21.COM", "t1400: the resident handler of INT 21h stopped: invalid opcode (0F FF) at 0E74:0102\n",
         "a resident handler stopped in its INT 21h call (the handler of INT 21h in block 0E73 of DOS's arena, "
         "owner 0E74 C:JUNK21.COM: invalid opcode (0F FF) at 0E74:0102)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string line = "t1400: the DOS prompt cannot go on: " + c.cut_off + "; 't1400 reset' starts afresh\n";
        write_fixture(c.program);
        ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
        EXPECT_EQ(run("printf 'C:" + c.program + "\\r\\nVER\\r\\nEXIT\\r\\n'" + prompt).exit_code, 125);
        EXPECT_EQ(error_output(), c.stopped + line);
        EXPECT_EQ(run("printf 'EXIT\\r\\n'" + prompt).exit_code, 125);
        EXPECT_EQ(error_output(), line);
    }
}

// A resident handler that fails in the calls of the prompt or of LAPMGR, each way it can: the
// prompt, which has no parent to go back to, ends with one line and 125; LAPMGR is ended, its
// status saying how; a critical error answered Abort ends it too. Each status is in the README's table.
TEST_F(front_end, failing_resident_handlers_end_the_prompt_and_lapmgr_with_a_documented_status) {
    write_fixture("BADHOOK.COM");
    const std::string limits = "T1400_CPU_BUDGET=3000000 T1400_CPU_SECONDS=5 ";
    const struct {
        std::string hook, command;
    } cases[] = {
        // Piped, the prompt's own output goes to the host: only a command's output to CON reaches
        // the screen's handlers.
        {"10 D", "printf 'VER > CON\\r\\nEXIT\\r\\n' | " + limits + t1400_binary + " prompt"},
        {"16 D", "printf 'VER\\r\\nEXIT\\r\\n' | " + limits + t1400_binary + " prompt"},
        {"29 D", "printf 'VER > CON\\r\\nEXIT\\r\\n' | " + limits + t1400_binary + " prompt"},
        {"16 L", "printf 'VER\\r\\nEXIT\\r\\n' | " + limits + t1400_binary + " prompt"},
        {"10 L", "printf 'VER > CON\\r\\nEXIT\\r\\n' | " + limits + t1400_binary + " prompt"},
        {"10 D", limits + lapmgr + " MAP"},
        {"10 L", limits + lapmgr + " MAP"},
        {"10 O", limits + lapmgr + " MAP"},
        {"10 H", limits + lapmgr + " MAP"},
        {"", "printf a | " + lapmgr + " LOAD B:TSR.COM"},
    };
    std::string report;
    for (const auto& c : cases) {
        ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
        if (!c.hook.empty()) {
            ASSERT_EQ(run(t1400_binary + " run C:BADHOOK " + c.hook).exit_code, 0);
        }
        std::string shown = c.command;
        for (const std::string* binary : {&t1400_binary, &lapmgr})
            if (const auto at = shown.find(*binary); at != std::string::npos)
                shown.replace(at, binary->size(), binary == &lapmgr ? "lapmgr" : "t1400");
        const int status = run(c.command + " > /dev/null").exit_code;
        report += "$ " + (c.hook.empty() ? "" : "BADHOOK " + c.hook + "; ") + shown + "\n[status " +
                  std::to_string(status) + "] " + error_output() + "\n";
    }
    test_support::expect_golden(report, "app/golden/failing_resident_handlers.txt");
}

// Each resident keeps the output handle it inherits from a run whose output is not a terminal;
// the runs share one entry of DOS's file table for that output, so eight entries (FILES=8, three
// of them CON, AUX and PRN) do not run out after four loads.
TEST_F(front_end, residents_loaded_with_redirected_output_leave_dos_files_to_spare) {
    for (const char* program : {"CLOCK.COM", "KEEP27.COM", "RESEXE.EXE", "HOOK15.COM", "GROWRES.COM", "CLOCK.COM"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(run(lapmgr + " LOAD 'A:\\SAMPLES\\" + program + "'").exit_code, 0);
        EXPECT_EQ(error_output(), "");
    }
}

// What a handler of garbage does, and where it runs out, depends on when the timer's ticks
// come; that the machine's run stays bounded, and says why LAPMGR could not run, does not.
TEST_F(front_end, a_wiped_vector_table_ends_each_command_within_its_budget_and_says_why_lapmgr_cannot_run) {
    const std::string budget = "T1400_CPU_BUDGET=3000000 ";
    write_fixture("WIPEIVT.COM");
    ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
    // Its INT 21h runs whatever memory holds from 0000:0000 on, the BIOS's tick count among it:
    // how that ends depends on the time of day, even with a return code 0. It ends.
    run(budget + t1400_binary + " run C:WIPEIVT.COM");
    const int map = run(budget + lapmgr + " MAP").exit_code;
    EXPECT_TRUE(map == 125 || map == 126) << map;
    const std::string said = error_output();
    EXPECT_NE(said.find("lapmgr: "), std::string::npos) << said;
    EXPECT_TRUE(said.ends_with("; 't1400 reset' starts afresh\n")) << said;
    EXPECT_EQ(run(t1400_binary + " info").exit_code, 0) << error_output();
}

TEST_F(front_end, a_command_line_too_long_for_dos_runs_nothing) {
    const command_result result = run(lapmgr + " LOAD " + std::string(130, 'x'));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(error_output(), "lapmgr: the command line is too long for DOS (at most 126 characters after LAPMGR)\n");
    EXPECT_FALSE(std::filesystem::exists(image()));
}

TEST_F(front_end, a_damaged_image_is_reported_and_kept) {
    ASSERT_EQ(run(lapmgr + " BLOFF").exit_code, 0);
    {
        FILE* file = std::fopen(image().c_str(), "r+b");
        std::fseek(file, 5000, SEEK_SET);
        std::fputc(0x42, file);
        std::fclose(file);
    }
    const std::string damaged = test_support::read_file(image());
    const command_result result = run(lapmgr + " MAP");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(error_output().find("is damaged"), std::string::npos) << error_output();
    EXPECT_EQ(test_support::read_file(image()), damaged);
    ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
    EXPECT_EQ(run(lapmgr + " MAP").exit_code, 0);
}

// The boot leaves the user's folder current and the system drive on PATH, so both a program of
// the folder and LAPMGR run by their bare names.
TEST_F(front_end, bare_names_run_from_the_users_folder_and_the_path) {
    {
        // MOV AH,9 / MOV DX,108h / INT 21h / RET, then its text.
        const char program[] =
            "\xB4\x09\xBA\x08\x01\xCD\x21\xC3"
            "found on C:$";
        FILE* file = std::fopen((folder_ + "/MYPROG.COM").c_str(), "wb");
        std::fwrite(program, 1, sizeof program - 1, file);
        std::fclose(file);
    }
    const command_result prompt =
        run("printf 'MYPROG\\r\\nLAPMGR BLOFF\\r\\nEXIT\\r\\n' | " + t1400_binary + " prompt");
    EXPECT_EQ(prompt.exit_code, 0);
    test_support::expect_golden(prompt.out, "app/golden/bare_names_on_c.txt");
    const command_result load = run(lapmgr + " LOAD MYPROG.COM");
    EXPECT_EQ(load.exit_code, 0);
    EXPECT_NE(load.out.find("found on C:"), std::string::npos) << load.out;
}

// Each way a run can end, with its status and what stderr said: the README's tables.
TEST_F(front_end, exit_statuses_tell_how_the_program_ended) {
    for (const char* name : {"EXIT5.COM", "FOREVER.COM", "BADOP.COM", "HLTCLI.COM", "EXEHUGE.EXE", "UPCASE.COM"})
        write_fixture(name);
    write_file("RC.BAT", "@ECHO OFF\r\nEXIT5\r\n");
    write_file("NOTES.TXT", "not a program\r\n");
    const std::string cases[] = {
        t1400_binary + " run EXIT5",
        t1400_binary + " run RC",
        t1400_binary + " run rc.bat",
        t1400_binary + " run NOSUCH",
        t1400_binary + " run NOTES.TXT",
        t1400_binary + " run EXEHUGE",
        "T1400_CPU_BUDGET=100000 " + t1400_binary + " run FOREVER",
        t1400_binary + " run BADOP",
        t1400_binary + " run HLTCLI",
        "printf 'EXIT5\\r\\n' | " + t1400_binary + " prompt",
        "printf 'EXIT5\\r\\nECHO still 5\\r\\nEXIT\\r\\n' | " + t1400_binary + " prompt",
        "printf 'EXIT5\\r\\nUPCASE < NOTES.TXT\\r\\n' | " + t1400_binary + " prompt",
        t1400_binary + " run",
        t1400_binary + " launch",
        lapmgr + " LOAD NOSUCH.COM",
    };
    std::string report;
    for (const std::string& command : cases) {
        const command_result result = run(command);
        std::string shown = command;
        for (const std::string* binary : {&t1400_binary, &lapmgr})
            if (const auto at = shown.find(*binary); at != std::string::npos)
                shown.replace(at, binary->size(), binary == &lapmgr ? "lapmgr" : "t1400");
        report += "$ " + shown + "\n" + result.out + "[status " + std::to_string(result.exit_code) + "] " +
                  error_output() + "\n";
    }
    test_support::expect_golden(report, "app/golden/exit_statuses.txt");
}

TEST_F(front_end, arguments_reach_dos_in_code_page_437) {
    const command_result refused = run(lapmgr + " LOAD ☃.COM");
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(error_output(),
              "lapmgr: the argument '☃.COM' holds '☃', which the laptop's character set (code page 437) does not "
              "have; nothing was run\n");
    EXPECT_FALSE(std::filesystem::exists(image()));
    const command_result accented = run(t1400_binary + " run A:\\\\SAMPLES\\\\ECHOTAIL café Ω");
    EXPECT_EQ(accented.exit_code, 0);
    EXPECT_EQ(accented.out, " caf\x82 \xEA\r\n");
}

// Piped, the prompt's output is what the laptop's screen showed, in order: each prompt, the line
// typed, the command's output, the critical error's question with the key that answered it (each
// question takes one key, so the answers stand without a line end), and the echo of COPY CON's
// lines, which DOS writes to the CON device itself. UTF-8 is typed in code page 437.
TEST_F(front_end, a_piped_session_reads_as_the_screen_showed_it) {
    ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
    write_file("session.txt",
               "DIR B:\n"
               "FF"
               "VER\n"
               "ECHO café\n"
               "COPY CON NOTE.TXT\n"
               "hello\n"
               "\x1A\n"
               "TYPE NOTE.TXT\n");
    const command_result session = run(t1400_binary + " prompt < session.txt");
    EXPECT_EQ(session.exit_code, 0);
    EXPECT_EQ(error_output(), "");
    test_support::expect_golden(session.out, "app/golden/piped_session.txt");
}

// A line of standard input that code page 437 cannot hold is not typed, not even in part: the
// input ends before it, and the status says the session did not have all of its input.
TEST_F(front_end, a_piped_line_the_laptop_cannot_type_ends_the_input_before_it) {
    const std::string ver = "C>VER\r\n\r\nMS-DOS Version 3.30\r\n\r\n\r\n";
    const struct {
        std::string input, out, refusal;
    } cases[] = {
        {"VER\nECHO ☃ snow\nECHO after\n", ver + "C>",
         "line 2 of standard input holds '☃', which the laptop's character set (code page 437) does not have"},
        {"VER\nVER\nECHO caf\x82", ver + ver + "C>", "line 3 of standard input holds the byte 82h, which is not UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
        write_file("session.txt", c.input);
        const command_result session = run(t1400_binary + " prompt < session.txt");
        EXPECT_EQ(session.exit_code, 2);
        EXPECT_EQ(session.out, c.out);
        EXPECT_EQ(error_output(), "t1400: " + c.refusal + "; the input ended before that line\n");
    }
}

// DOS had too little memory: the line names the resident program that holds the most of
// conventional memory, here neither the first nor the last of three, counting all its blocks.
TEST_F(front_end, a_program_dos_has_no_memory_for_names_the_largest_resident_program) {
    write_fixture("TSRLOG.COM");
    write_fixture("EXEHUGE.EXE");
    ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
    for (const std::string resident : {"A:\\\\SAMPLES\\\\KEEP27.COM", "A:\\\\SAMPLES\\\\GROWRES.COM", "C:TSRLOG.COM"})
        ASSERT_EQ(run(t1400_binary + " run " + resident).exit_code, 0) << resident;
    EXPECT_EQ(run(t1400_binary + " run C:EXEHUGE").exit_code, 126);
    EXPECT_EQ(error_output(),
              "t1400: DOS could not start C:EXEHUGE (DOS error 8: not enough free memory): the resident program "
              "A:\\SAMPLES\\GROWRES.COM (PSP 0E8D) holds 1376 bytes of conventional memory; 't1400 reset' starts "
              "afresh\n");
}

// DOS's start-up runs C:\AUTOEXEC.BAT at a cold boot, and what it loads stays resident.
TEST_F(front_end, autoexec_bat_loads_a_resident_program_at_boot) {
    write_file("AUTOEXEC.BAT", "@ECHO OFF\r\nECHO starting up\r\nLAPMGR LOAD_AND_INIT A:\\SAMPLES\\KEEP27.COM\r\n");
    const command_result boot = run(t1400_binary + " reset");
    EXPECT_EQ(boot.exit_code, 0);
    const command_result map = run(lapmgr + " MAP");
    EXPECT_EQ(run(t1400_binary + " run ECHOTAIL no second start-up").out, " no second start-up\r\n");
    test_support::expect_golden(boot.out + "--- lapmgr MAP ---\n" + map.out, "app/golden/autoexec_at_boot.txt");
}

// Commands that only change the machine's state boot a machine with no image out of sight:
// AUTOEXEC.BAT runs (its file is there afterwards) but prints nothing and waits for no key.
// restore and delete need no machine, and boot none.
TEST_F(front_end, commands_on_a_machine_with_no_image_yet_start_it_quietly) {
    write_file("AUTOEXEC.BAT", "ECHO starting up\r\nECHO ran > RAN.TXT\r\nPAUSE\r\n");
    const struct {
        const char* words;
        const char* out;
        bool boots;
    } cases[] = {
        {"set files 30", "T1400_FILES=30 is kept in the image; the machine, started now, has it\n", true},
        {"unset files", "T1400_FILES was not kept in the image\n", true},
        {"poke 5000:0 00", "", true},
        {"save before", "", true},
        {"restore missing", "", false},
        {"delete missing", "", false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(image());
        std::filesystem::remove(folder_ + "/RAN.TXT");
        const command_result result = run(t1400_binary + " " + c.words + " </dev/null");
        EXPECT_EQ(result.out, c.out) << c.words;
        EXPECT_EQ(std::filesystem::exists(folder_ + "/RAN.TXT"), c.boots) << c.words;
        EXPECT_EQ(std::filesystem::exists(image()), c.boots) << c.words;
    }
}

TEST_F(front_end, the_backlight_state_is_kept_between_runs) {
    ASSERT_EQ(run(lapmgr + " BLOFF extra words").exit_code, 0);
    EXPECT_NE(run(t1400_binary + " info").out.find("backlight: off"), std::string::npos);
    ASSERT_EQ(run(lapmgr + " blon").exit_code, 0);
    EXPECT_NE(run(t1400_binary + " info").out.find("backlight: on"), std::string::npos);
}

TEST_F(front_end, help_and_version_answer_on_stdout_without_the_machine) {
    for (const std::string& command :
         {lapmgr + " --help", lapmgr + " -h", lapmgr + " --version", t1400_binary + " --help", t1400_binary + " -h",
          t1400_binary + " --version", t1400_binary + " help", t1400_binary + " help peek",
          t1400_binary + " peek -h"}) {
        const command_result result = run(command);
        EXPECT_EQ(result.exit_code, 0) << command;
        EXPECT_TRUE(result.out.starts_with("Usage: ") || result.out.starts_with("usage: ") ||
                    result.out.ends_with(" " + std::string(PROJECT_VERSION) + "\n"))
            << command;
        EXPECT_EQ(error_output(), "") << command;
    }
    EXPECT_FALSE(std::filesystem::exists(image()));
    EXPECT_FALSE(std::filesystem::exists(image() + ".lock"));
    const command_result unknown = run(t1400_binary + " frobnicate");
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_EQ(error_output(),
              "t1400: there is no command \"frobnicate\"; 't1400 help' lists the commands and their words\n");
}

TEST_F(front_end, an_image_in_a_missing_folder_is_refused) {
    const command_result result = run("T1400_IMAGE=" + folder_ + "/no/such/m.img " + lapmgr + " MAP");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(error_output(), "t1400: T1400_IMAGE=\"" + folder_ +
                                  "/no/such/m.img\" is in a folder that does not exist (" + folder_ +
                                  "/no/such); create the folder, or choose another path\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/no"));
}

TEST_F(front_end, poke_then_peek_shows_the_bytes) {
    ASSERT_EQ(run(t1400_binary + " poke 9000:FFFE 41 42 43").exit_code, 0);
    EXPECT_EQ(run(t1400_binary + " peek 9000:FFFE 3").out,
              "9000:FFFE  41 42 43                                         ABC\n");
    EXPECT_EQ(run(t1400_binary + " peek 9000:0000 1").out.substr(0, 13), "9000:0000  43");
    const command_result rom = run(t1400_binary + " poke FC00:0000 00");
    EXPECT_EQ(rom.exit_code, 2);
    EXPECT_EQ(error_output(), "t1400: FC00:0000 is the BIOS ROM, where a write changes nothing; nothing was written\n");
    EXPECT_EQ(run(t1400_binary + " peek 9000 1").exit_code, 2);
    EXPECT_EQ(run(t1400_binary + " poke 9000:0 100").exit_code, 2);
}

// The memory size is the machine's from its cold boot on: a resumed image keeps it whatever
// T1400_MEMORY says now, until the next reset takes the setting.
TEST_F(front_end, a_laptop_booted_with_512_kb_keeps_it_until_a_reset) {
    ASSERT_EQ(run("T1400_MEMORY=512 " + t1400_binary + " reset").exit_code, 0);
    const command_result run_shell = run("printf 'LAPMGR MAP\\r\\nEXIT\\r\\n' | " + lapmgr + " LOAD COMMAND.COM");
    EXPECT_EQ(run_shell.exit_code, 0);
    test_support::expect_golden(run_shell.out, "app/golden/shell_under_load_512k.txt");

    const auto memory_lines = [](const std::string& info) {
        std::istringstream in(info);
        std::string lines;
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("T1400_MEMORY=") || line.starts_with("memory")) lines += line + "\n";
        return lines;
    };
    EXPECT_EQ(memory_lines(run(t1400_binary + " info").out),
              "T1400_MEMORY=640 (default; at a cold boot)\n"
              "memory in the machine: 512 KB (as booted; 't1400 reset' takes the setting)\n");
    EXPECT_EQ(run(t1400_binary + " poke 7FFF:000F 41 42").exit_code, 2);
    EXPECT_EQ(error_output(), "t1400: 7FFF:0010 is no memory, where a write changes nothing; nothing was written\n");
    EXPECT_EQ(run(t1400_binary + " peek 7FFF:000E 4").out,
              "7FFF:000E  00 00 FF FF                                        \u00a0\u00a0\n");

    ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
    EXPECT_EQ(memory_lines(run(t1400_binary + " info").out),
              "T1400_MEMORY=640 (default; at a cold boot)\nmemory in the machine: 640 KB\n");
}

TEST_F(front_end, a_snapshot_brings_the_machine_back) {
    ASSERT_EQ(run(lapmgr + " LOAD_AND_INIT 'A:\\SAMPLES\\CLOCK.COM'").exit_code, 0);
    ASSERT_EQ(run(t1400_binary + " save with-clock").exit_code, 0);
    const std::string saved =
        run(t1400_binary + " peek 0000:0000 400").out + run(t1400_binary + " peek DC00:0 400").out;
    ASSERT_EQ(run(lapmgr + " LOAD_AND_INIT 'A:\\SAMPLES\\KEEP27.COM'").exit_code, 0);
    ASSERT_EQ(run(t1400_binary + " poke 9000:0 55").exit_code, 0);
    const command_result listing = run(t1400_binary + " snapshots");
    EXPECT_NE(listing.out.find("with-clock  "), std::string::npos) << listing.out;
    EXPECT_TRUE(listing.out.ends_with("  resident: A:\\SAMPLES\\CLOCK.COM\n")) << listing.out;
    ASSERT_EQ(run(t1400_binary + " restore with-clock").exit_code, 0);
    EXPECT_EQ(run(t1400_binary + " peek 0000:0000 400").out + run(t1400_binary + " peek DC00:0 400").out, saved);
    EXPECT_EQ(run(t1400_binary + " delete with-clock").exit_code, 0);
    EXPECT_EQ(run(t1400_binary + " snapshots").out, "no snapshots ('t1400 save NAME' takes one)\n");
    const command_result gone = run(t1400_binary + " restore with-clock");
    EXPECT_EQ(gone.exit_code, 1);
    EXPECT_EQ(error_output(), "t1400: there is no snapshot \"with-clock\"; 't1400 snapshots' lists them\n");
    // No name reaches outside the folder, or past it through a link or another extension.
    ASSERT_EQ(run("ln -s " + folder_ + " machine.snapshots/up && cp machine.img machine.snapshots/x.img").exit_code, 0);
    const std::vector<std::string> names = {
        "../x",       "a/b",   "..",    ".", ".hidden",           "-f", "''", "/tmp/x",
        "up/machine", "'x\\'", "'a b'", "é", std::string(65, 'n')};
    for (const std::string& name : names) {
        for (const char* command : {" save ", " restore ", " delete "}) {
            EXPECT_EQ(run(t1400_binary + command + name).exit_code, 2) << command << name;
            EXPECT_NE(error_output().find("cannot name a snapshot"), std::string::npos) << command << name;
        }
    }
    ASSERT_EQ(run("rm machine.snapshots/up machine.snapshots/x.img").exit_code, 0);
    EXPECT_EQ(std::filesystem::directory_iterator(folder_ + "/machine.snapshots"),
              std::filesystem::directory_iterator());
}

// The diff of a snapshot and the machine now; its words and a missing snapshot refused.
TEST_F(front_end, diff_compares_a_snapshot_with_the_machine_now) {
    ASSERT_EQ(run(t1400_binary + " reset && " + t1400_binary + " save before").exit_code, 0);
    ASSERT_EQ(run(lapmgr + " LOAD_AND_INIT 'A:\\SAMPLES\\KEEP27.COM' >/dev/null").exit_code, 0);
    const command_result diff = run(t1400_binary + " diff --json before now");
    EXPECT_EQ(diff.exit_code, 0);
    EXPECT_NE(diff.out.find("\"vector\": \"2F\", \"before\": \"02A0:00BC\", \"before_holder\": \"DOS\""),
              std::string::npos)
        << diff.out;
    EXPECT_EQ(
        run(t1400_binary + " diff now now").out,
        "Blocks (type, owner, size in paragraphs, owner's name)\n  no change\n\nInterrupt vectors\n  no change\n\n"
        "Fields\n  no change\n\nBytes changed\n  none\n        0 in all\n");
    EXPECT_EQ(run(t1400_binary + " diff before").exit_code, 2);
    EXPECT_EQ(run(t1400_binary + " diff before after").exit_code, 1);
    EXPECT_EQ(error_output(), "t1400: there is no snapshot \"after\"; 't1400 snapshots' lists them\n");
}

// Snapshots are t1400's own files: a link in the snapshot folder, or the folder itself a link,
// is never followed, and a file there that is no machine image is neither replaced, read nor
// deleted. Each command says so in one line and exits 1; what the links name stays as it was.
TEST_F(front_end, the_snapshot_folder_follows_no_link_and_keeps_what_is_not_a_snapshot) {
    ASSERT_EQ(run(t1400_binary + " save real").exit_code, 0);
    ASSERT_EQ(
        run("mv machine.snapshots/real.img real.img && mkdir elsewhere && cp real.img elsewhere/kept.img").exit_code,
        0);
    write_file("victim.txt", "the user's own file\n");
    const std::string real = test_support::read_file(folder_ + "/real.img");
    std::string report;
    const auto step = [&](const std::string& words) {
        const command_result result = run(t1400_binary + " " + words);
        const std::string said = error_output();
        report += "$ t1400 " + words + "\n" + result.out + "[status " + std::to_string(result.exit_code) + "]" +
                  (said.empty() ? "\n" : " " + said);
    };
    // Its own images it replaces, reads and deletes, a damaged one too, and keeps a read-only one.
    const struct {
        std::string setup, name;
    } entries[] = {
        {"cp real.img machine.snapshots/own.img", "own"},
        {"head -c 5000 real.img > machine.snapshots/cut.img", "cut"},
        {"cp real.img machine.snapshots/locked.img && chmod a-w machine.snapshots/locked.img", "locked"},
        {"ln -s ../victim.txt machine.snapshots/link.img", "link"},
        {"ln -s ../real.img machine.snapshots/image-link.img", "image-link"},
        {"ln -s ../created-by-t1400.txt machine.snapshots/dangling.img", "dangling"},
        {"printf 'notes\\n' > machine.snapshots/notes.img", "notes"},
        {"printf 'T1400IM' > machine.snapshots/short.img", "short"},
        {"mkdir machine.snapshots/folder.img", "folder"},
        {"mkfifo machine.snapshots/pipe.img", "pipe"},
    };
    for (const auto& entry : entries) {
        ASSERT_EQ(run(entry.setup).exit_code, 0) << entry.setup;
        report += "# " + entry.setup + "\n";
        step("diff " + entry.name + " " + entry.name);
        for (const char* command : {"save ", "restore ", "delete "}) step(command + entry.name);
    }
    step("snapshots");
    const char* folders[] = {
        "rm -r machine.snapshots && ln -s elsewhere machine.snapshots",
        "rm machine.snapshots && ln -s nowhere machine.snapshots",
        "rm machine.snapshots && touch machine.snapshots",
    };
    for (const std::string setup : folders) {
        ASSERT_EQ(run(setup).exit_code, 0) << setup;
        report += "# " + setup + "\n";
        for (const char* words : {"diff kept kept", "save kept", "restore kept", "delete kept", "snapshots"})
            step(words);
    }
    for (std::size_t at; (at = report.find(folder_)) != std::string::npos;) report.replace(at, folder_.size(), "TMP");
    const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    test_support::expect_golden(std::regex_replace(report, time, "YYYY-MM-DD hh:mm:ss"),
                                "app/golden/snapshot_refusals.txt");
    EXPECT_EQ(test_support::read_file(folder_ + "/victim.txt"), "the user's own file\n");
    EXPECT_EQ(test_support::read_file(folder_ + "/real.img"), real);
    EXPECT_EQ(test_support::read_file(folder_ + "/elsewhere/kept.img"), real);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/created-by-t1400.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/nowhere"));
}

// A save of a snapshot killed before its rename leaves its temporary; the next run removes it,
// as it does its image's, and nothing else: not a snapshot whose name looks like one, not a
// temporary of a file that is no snapshot, not a folder or a link.
TEST_F(front_end, a_run_removes_the_temporaries_that_killed_saves_of_snapshots_left) {
    ASSERT_EQ(run(t1400_binary + " save s && " + t1400_binary + " save b.img.tmp-AB").exit_code, 0);
    const std::string snapshots = folder_ + "/machine.snapshots/";
    const std::string image = test_support::read_file(snapshots + "s.img");
    for (const char* stale : {"s.img.tmp-AbC123", "new.img.tmp-000000", "b.img.tmp-AB.img.tmp-zZ9aY8"})
        write_file("machine.snapshots/" + std::string(stale), image);
    const std::set<std::string> others = {
        "s.img",           "b.img.tmp-AB.img",  "s.img.tmp-12345",  "s.img.tmp-ab.def", "notes.txt.tmp-abcdef",
        ".img.tmp-abcdef", "-x.img.tmp-abcdef", "s.img.tmp-folder", "s.img.tmp-link12"};
    for (const std::string& other : others)
        if (!std::filesystem::exists(snapshots + other)) write_file("machine.snapshots/" + other, "not ours");
    std::filesystem::remove(snapshots + "s.img.tmp-folder");
    std::filesystem::create_directory(snapshots + "s.img.tmp-folder");
    std::filesystem::remove(snapshots + "s.img.tmp-link12");
    write_file("victim.txt", "the user's own file\n");
    std::filesystem::create_symlink("../victim.txt", snapshots + "s.img.tmp-link12");
    const std::string like_a_temporary = test_support::read_file(snapshots + "b.img.tmp-AB.img");

    ASSERT_EQ(run(lapmgr + " MAP >/dev/null").exit_code, 0);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(snapshots)) left.insert(entry.path().filename());
    EXPECT_EQ(left, others);
    EXPECT_EQ(test_support::read_file(folder_ + "/victim.txt"), "the user's own file\n");
    EXPECT_EQ(test_support::read_file(snapshots + "b.img.tmp-AB.img"), like_a_temporary);
}

// The snapshot kept for a machine that is lost must bring it back: with the image damaged,
// truncated, or gone, the snapshots are listed, deleted and restored without reading it, and
// the restore replaces it (booting nothing); a file that is no machine image is never replaced.
TEST_F(front_end, a_damaged_image_leaves_its_snapshots_reachable_and_restore_replaces_it) {
    ASSERT_EQ(run(lapmgr + " LOAD_AND_INIT 'A:\\SAMPLES\\CLOCK.COM' >/dev/null").exit_code, 0);
    ASSERT_EQ(run(t1400_binary + " save with-clock && " + t1400_binary + " save spare").exit_code, 0);
    write_file("AUTOEXEC.BAT", "@ECHO a cold boot ran AUTOEXEC.BAT\r\n");
    const std::string snapshot = test_support::read_file(folder_ + "/machine.snapshots/with-clock.img");
    std::string report;
    const auto step = [&](const std::string& words) {
        const command_result result = run(words);
        const std::string said = error_output();
        std::string shown = words;
        for (const std::string* binary : {&t1400_binary, &lapmgr})
            if (const auto at = shown.find(*binary); at != std::string::npos)
                shown.replace(at, binary->size(), binary == &lapmgr ? "lapmgr" : "t1400");
        report += "$ " + shown + "\n" + result.out + "[status " + std::to_string(result.exit_code) + "]" +
                  (said.empty() ? "\n" : " " + said);
    };
    const struct {
        std::string damage;
        std::vector<std::string> steps;
        std::string image_after;
    } cases[] = {
        {"printf B | dd of=machine.img bs=1 seek=5000 conv=notrunc 2>/dev/null",
         {lapmgr + " MAP", t1400_binary + " snapshots", t1400_binary + " diff spare spare",
          t1400_binary + " diff spare now", t1400_binary + " delete spare", t1400_binary + " restore with-clock",
          t1400_binary + " blocks"},
         snapshot},
        {"head -c 100 machine.img > cut && mv cut machine.img",
         {t1400_binary + " snapshots", t1400_binary + " restore with-clock"},
         snapshot},
        {"rm machine.img", {t1400_binary + " restore with-clock", t1400_binary + " snapshots"}, snapshot},
        {"printf 'notes\\n' > machine.img",
         {t1400_binary + " restore with-clock", t1400_binary + " snapshots"},
         "notes\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.damage).exit_code, 0) << c.damage;
        report += "# " + c.damage + "\n";
        for (const std::string& words : c.steps) step(words);
        EXPECT_EQ(test_support::read_file(image()), c.image_after) << c.damage;
    }
    for (std::size_t at; (at = report.find(folder_)) != std::string::npos;) report.replace(at, folder_.size(), "TMP");
    const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    test_support::expect_golden(std::regex_replace(report, time, "YYYY-MM-DD hh:mm:ss"),
                                "app/golden/snapshots_of_a_damaged_image.txt");
}

TEST_F(front_end, views_read_the_saved_image_while_a_run_holds_the_machine) {
    ASSERT_EQ(run(lapmgr + " BLOFF").exit_code, 0);
    const t1400::image_lock held(image());
    const command_result info = run(t1400_binary + " info");
    EXPECT_EQ(info.exit_code, 0);
    EXPECT_NE(info.out.find("backlight: off"), std::string::npos);
    EXPECT_EQ(error_output(), "t1400: another run holds this machine; showing its last saved image\n");
    for (const char* view : {" blocks", " vectors 21", " peek 0:0", " screen", " snapshots", " memory --png m.png"}) {
        EXPECT_EQ(run(t1400_binary + view).exit_code, 0) << view;
        EXPECT_EQ(error_output(), "t1400: another run holds this machine; showing its last saved image\n") << view;
    }
}

TEST_F(front_end, the_memory_picture_is_written_as_svg_or_png) {
    ASSERT_EQ(run(lapmgr + " LOAD_AND_INIT 'A:\\SAMPLES\\CLOCK.COM'").exit_code, 0);
    ASSERT_EQ(run(t1400_binary + " memory --svg m.svg").exit_code, 0);
    EXPECT_NE(test_support::read_file(folder_ + "/m.svg").find(">DC00 A:\\SAMPLES\\CLOCK.COM, 80 bytes</text>"),
              std::string::npos);
    ASSERT_EQ(run(t1400_binary + " memory --png m.png").exit_code, 0);
    const test_support::decoded_png picture = test_support::read_png(folder_ + "/m.png");
    EXPECT_EQ(picture.width, 900u);
    EXPECT_EQ(picture.height, 2212u);
    for (const char* format : {"svg", "png"}) {
        EXPECT_EQ(run(t1400_binary + " memory --" + format + " no/m." + format).exit_code, 1);
        EXPECT_EQ(error_output(), "t1400: cannot write the picture no/m." + std::string(format) +
                                      " (No such file or directory); check that its folder exists and can be "
                                      "written\n");
    }
    EXPECT_EQ(run(t1400_binary + " memory --gif m.gif").exit_code, 2);
    EXPECT_EQ(error_output(),
              "t1400: \"--gif\" is no picture format; write --svg FILE or --png FILE; 't1400 help' lists the commands "
              "and their words\n");
}

// A save the host refuses says why, exits 1, and leaves the image of the run before.
TEST_F(front_end, a_save_past_the_file_size_limit_or_on_a_full_disk_keeps_the_old_image) {
    const std::string load_keep = lapmgr + " LOAD 'A:\\SAMPLES\\KEEP27.COM' >/dev/null";
    const std::string map_before = test_support::read_golden("app/golden/map_after_clock.txt");
    ASSERT_EQ(run(lapmgr + " LOAD_AND_INIT 'A:\\SAMPLES\\CLOCK.COM' >/dev/null").exit_code, 0);
    EXPECT_EQ(run("ulimit -f 1000; " + load_keep).exit_code, 1);
    EXPECT_EQ(error_output(),
              "t1400: cannot write machine image " + image() + ": File too large; any image there was left as it is\n");
    EXPECT_EQ(run(lapmgr + " MAP").out, map_before);

    // A disk of 1600 KB holds one image, not the next one's temporary beside it.
    if (run("unshare -m true").exit_code != 0) GTEST_SKIP() << "no mount namespace for a small disk here";
    const std::string disk = folder_ + "/disk";
    std::filesystem::create_directory(disk);
    const command_result on_disk =
        run("unshare -m sh -c 'mount -t tmpfs -o size=1600k none " + disk + " && export T1400_IMAGE=" + disk +
            "/machine.img && " + lapmgr + " LOAD_AND_INIT A:\\\\SAMPLES\\\\CLOCK.COM >/dev/null && " + lapmgr +
            " LOAD A:\\\\SAMPLES\\\\KEEP27.COM >/dev/null; echo $?; ls " + disk + "; " + lapmgr + " MAP'");
    EXPECT_EQ(on_disk.out, "1\nmachine.img\nmachine.img.lock\n" + map_before);
    // MAP's own save is refused too: its machine differs from the one LOAD_AND_INIT left.
    const std::string refused = "t1400: cannot write machine image " + disk +
                                "/machine.img: No space left on device; any image there was left as it is\n";
    EXPECT_EQ(error_output(), refused + refused);
}

TEST_F(front_end, runs_killed_at_any_moment_leave_an_image_the_next_run_reads_and_no_temporary) {
    ASSERT_EQ(run(lapmgr + " LOAD_AND_INIT 'A:\\SAMPLES\\CLOCK.COM' >/dev/null").exit_code, 0);
    // Delays spread over a run's whole time, from its start to its save's rename.
    const command_result kills =
        run("for delay in 0 0.002 0.005 0.01 0.015 0.02 0.025 0.03 0.035 0.04 0.045 0.05 0.06 0.07 0.08 0.1 0.12 "
            "0.15 0.2 0.3; do " +
            lapmgr +
            " LOAD 'A:\\SAMPLES\\KEEP27.COM' >/dev/null 2>&1 & sleep $delay; { kill -9 $!; wait $!; } 2>/dev/null; " +
            lapmgr + " ERRMSG >/dev/null || echo unreadable after $delay; ls | grep tmp-; done");
    EXPECT_EQ(kills.out, "");
    EXPECT_EQ(error_output(), "");
}

// Each run waits its turn at the lock and starts from the image the one before it saved. (A
// resident keeps the redirected standard output it inherited open, as under DOS: FILES=20 has
// entries for six of them.)
TEST_F(front_end, concurrent_loads_all_take_effect) {
    write_fixture("KEEP0.COM");
    ASSERT_EQ(run("T1400_FILES=20 " + lapmgr + " LOAD_AND_INIT 'A:\\SAMPLES\\CLOCK.COM' >/dev/null").exit_code, 0);
    const command_result loads = run("for i in 1 2 3 4 5 6; do " + lapmgr +
                                     " LOAD C:KEEP0.COM >/dev/null 2>/dev/null & done; wait; " + lapmgr + " MAP");
    test_support::expect_golden(loads.out, "app/golden/map_after_six_loads.txt");
}

TEST_F(front_end, the_trace_of_a_load_has_one_line_per_event) {
    ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
    ASSERT_EQ(run("T1400_TRACE=trace.txt " + lapmgr + " LOAD 'A:\\SAMPLES\\KEEP27.COM'").exit_code, 0);
    const std::string trace = test_support::read_file(folder_ + "/trace.txt");
    const std::regex time(R"(^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\.[0-9]{3} )", std::regex::multiline);
    EXPECT_EQ(std::regex_replace(trace, time, "") + std::to_string(std::count(trace.begin(), trace.end(), '\n')) +
                  " lines with the time\n",
              std::regex_replace(trace, time, "") +
                  std::to_string(
                      std::distance(std::sregex_iterator(trace.begin(), trace.end(), time), std::sregex_iterator())) +
                  " lines with the time\n");
    test_support::expect_golden(std::regex_replace(trace, time, "hh:mm:ss.mmm "), "app/golden/trace_of_a_load.txt");
    // Events in the order they happen: the exec is written as made, the child's calls and end,
    // then what the exec returned; the termination has no return. "--" is optional.
    const command_result traced = run(t1400_binary + " trace 'A:\\SAMPLES\\ECHOTAIL.COM' hello");
    EXPECT_EQ(traced.exit_code, 0);
    test_support::expect_golden(std::regex_replace(error_output(), time, "hh:mm:ss.mmm "),
                                "app/golden/trace_of_a_run.txt");
}

// With a trace file set, kept in the image or in the environment, t1400 trace writes there alone.
TEST_F(front_end, t1400_trace_keeps_to_the_trace_file_set) {
    ASSERT_EQ(run(t1400_binary + " set trace kept.txt").exit_code, 0);
    for (const std::string environment : {"", "T1400_TRACE=given.txt "}) {
        SCOPED_TRACE(environment);
        const command_result traced = run(environment + t1400_binary + " trace -- 'A:\\SAMPLES\\ECHOTAIL.COM' hello");
        EXPECT_EQ(traced.exit_code, 0);
        EXPECT_EQ(traced.out, " hello\r\n");
        EXPECT_EQ(error_output(), "");
        const std::string file = environment.empty() ? "kept.txt" : "given.txt";
        EXPECT_NE(test_support::read_file(folder_ + "/" + file).find(" start A:\\SAMPLES\\ECHOTAIL.COM PSP="),
                  std::string::npos);
    }
}

// Settings kept by t1400 set: refused names and values, info with each value's origin, the
// environment over the image, and the values that wait for a cold boot taking effect at one (the
// upper 128K's first bytes, and the second block of the system file table: FILES= less five).
TEST_F(front_end, settings_kept_in_the_image_take_effect_and_show_in_info) {
    const char* steps[] = {
        "set files 20",
        "set files 20",
        "set upper_ram zeros",
        "set FILES 7",
        "set nothing 1",
        "set image other.img",
        "set standby",
        "set T1400_STANDBY never",
        "set trace .",
        "set trace nowhere/trace.txt",
        "info",
        "peek DC00:0000 8",
        "peek 0300:0004 2",
        "reset",
        "peek DC00:0000 8",
        "peek 0300:0004 2",
        "unset files",
        "unset files",
        "set standby ''",
        "reset",
        "peek 0300:0004 2",
    };
    std::string report;
    const auto step = [&](const std::string& words, const std::string& environment = "") {
        const command_result result = run(environment + t1400_binary + " " + words);
        report += "$ " + environment + "t1400 " + words + "\n" + result.out + error_output() + "exit " +
                  std::to_string(result.exit_code) + "\n";
    };
    for (const char* words : steps) step(words);
    step("info", "T1400_FILES=30 T1400_UPPER_RAM=ff ");
    step("set files 9", "T1400_FILES=30 ");
    for (std::size_t at; (at = report.find(folder_)) != std::string::npos;) report.replace(at, folder_.size(), "TMP");
    test_support::expect_golden(report, "app/golden/settings_kept.txt");
}

// COMMAND.COM's redirection to PRN and LPT1 appends to the file T1400_PRN names, or the one
// `t1400 set prn` keeps.
TEST_F(front_end, output_redirected_to_prn_reaches_the_host_file) {
    EXPECT_EQ(
        run("printf 'ECHO one > PRN\\r\\nEXIT\\r\\n' | T1400_PRN=printed.txt " + t1400_binary + " prompt").exit_code,
        0);
    EXPECT_EQ(run(t1400_binary + " set prn printed.txt").exit_code, 0);
    EXPECT_EQ(run("printf 'ECHO two>LPT1\\r\\nEXIT\\r\\n' | " + t1400_binary + " prompt").exit_code, 0);
    EXPECT_EQ(test_support::read_file(folder_ + "/printed.txt"), "one \r\ntwo\r\n");
}

// A key script drives a hotkey program as a user at the keyboard would: loaded at the prompt,
// it pops its box up on Alt+Ins through its own INT 09h hook, and once the screen shows the box
// the screen is written whole. The script's end ends the session, the machine saved with the
// program resident.
TEST_F(front_end, a_key_script_pops_up_a_hotkey_program_and_keeps_its_screen) {
    write_fixture("HOTBOX.COM");
    write_file("popup.keys", "HOTBOX{Enter}\n{Alt+Ins}\n{wait-for \"Hot box\" 5s}\n{screen shown.txt}\n");
    ASSERT_EQ(run(t1400_binary + " reset").exit_code, 0);
    const command_result session = run(t1400_binary + " prompt --keys popup.keys");
    EXPECT_EQ(session.exit_code, 0);
    const std::string transcript = session.out + error_output();
    const command_result vectors = run(t1400_binary + " vectors 9");
    test_support::expect_golden("$ t1400 prompt --keys popup.keys\n" + transcript + "\n$ cat shown.txt\n" +
                                    test_support::read_file(folder_ + "/shown.txt") + "$ t1400 vectors 9\n" +
                                    vectors.out,
                                "app/golden/hotbox_session.txt");
}

// The screen never shows the text: the run ends at the limit with a status of its own and a
// line naming the text and the limit, from the prompt and from a program reading keys alike.
TEST_F(front_end, a_wait_for_that_never_comes_fails_the_run_with_its_status) {
    write_fixture("KEYPOLL.COM");
    write_file("late.keys", "{wait 100ms}\n{wait-for \"Never shown\" 300ms}\nDIR{Enter}\n");
    std::string report;
    for (const std::string command : {" prompt --keys late.keys", " run --keys late.keys KEYPOLL"}) {
        const command_result result = run(t1400_binary + command);
        report += "$ t1400" + command + "\n" + result.out + error_output() + "[status " +
                  std::to_string(result.exit_code) + "]\n";
    }
    test_support::expect_golden(report, "app/golden/wait_for_never_shown.txt");
}

// A script's picture is the one `t1400 screen --png` draws of the same screen, byte for byte.
TEST_F(front_end, a_key_scripts_picture_is_the_screens_own) {
    write_file("picture.keys", "ECHO drawn{Enter}{wait-for \"drawn\"}{screen seen.png}");
    ASSERT_EQ(run(t1400_binary + " prompt --keys picture.keys").exit_code, 0) << error_output();
    ASSERT_EQ(run(t1400_binary + " screen --png after.png").exit_code, 0) << error_output();
    const std::string seen = test_support::read_file(folder_ + "/seen.png");
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(seen, test_support::read_file(folder_ + "/after.png"));
}

// A program that ends before its script does leaves the rest unplayed: nothing of it is
// written, the program's status stands, and the line not reached is named.
TEST_F(front_end, a_run_that_ends_before_its_script_names_the_line_not_reached) {
    write_fixture("EXIT5.COM");
    write_file("rest.keys", "{wait 10ms}\nY{screen never.txt}\n");
    const command_result result = run(t1400_binary + " run --keys rest.keys EXIT5");
    EXPECT_EQ(result.exit_code, 5);
    EXPECT_EQ(result.out + error_output(), "t1400: rest.keys:1: the run ended before the script came to this line\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/never.txt"));
}

}  // namespace

// Whatever way a program writes, and whatever the machine writes on stderr between, a pipe
// taking both gets the bytes in the order they were written; the trace's lines come between.
TEST_F(front_end, output_through_every_way_reaches_a_pipe_in_the_order_written) {
    write_fixture("MIXOUT.COM");
    const std::regex time(R"([0-2][0-9]:[0-5][0-9]:[0-5][0-9]\.[0-9]{3} )");
    std::string report;
    for (const std::string command : {" run MIXOUT", " trace MIXOUT"}) {
        const command_result result = run("{ " + t1400_binary + command + " 2>&1; }");
        report += "$ t1400" + command + "\n" + std::regex_replace(result.out, time, "hh:mm:ss.mmm ") + "[status " +
                  std::to_string(result.exit_code) + "]\n";
    }
    test_support::expect_golden(report, "app/golden/mixed_output_on_a_pipe.txt");
}
