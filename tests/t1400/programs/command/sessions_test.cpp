// COMMAND.COM at the primary prompt fed from a pipe, as a script drives it: what it printed,
// then every file that drive C: holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures_on_disk.h"
#include "support/golden.h"
#include "support/prompt_session.h"
#include "t1400/machine.h"

namespace {

using test_support::c_file;

struct session_case {
    const char* name;  // of the golden file
    std::vector<c_file> files;
    std::string script;
    bool drive_c_read_only = false;
};

void PrintTo(const session_case& c, std::ostream* out) { *out << c.name; }

// The fixture programs in A:\FIXTURES, and a budget that stops FOREVER.COM in milliseconds, as
// Ctrl-C would stop it.
void add_fixtures(t1400::machine& m) {
    m.settings.instruction_budget = 5'000'000;
    test_support::add_fixture_programs(m);
}

class session_test : public testing::TestWithParam<session_case> {};

TEST_P(session_test, prints_and_leaves_on_drive_c) {
    const session_case& c = GetParam();
    const auto prepare = [&](t1400::machine& m) {
        add_fixtures(m);
        m.settings.drive_c_read_only = c.drive_c_read_only;
    };
    std::string transcript = test_support::prompt_session_transcript({c.files, c.script, prepare});
    // INT 24h asks on the screen alone, not on standard output.
    if (c.drive_c_read_only)
        transcript +=
            "--- screen afterwards ---\n" + test_support::run_prompt_session({c.files, c.script, prepare}).screen;
    test_support::expect_golden(transcript, std::string("t1400/programs/command/golden/") + c.name + ".txt");
}

const std::string path_line = "PATH A:\\;A:\\SAMPLES;A:\\FIXTURES\r\n";

// More files than one screen of DIR holds.
std::vector<c_file> screenful_of_files() {
    std::vector<c_file> files;
    for (char tens = '0'; tens <= '2'; ++tens)
        for (char ones = '0'; ones <= '9'; ++ones) files.push_back({std::string("FILE") + tens + ones + ".TXT", "x"});
    return files;
}

INSTANTIATE_TEST_SUITE_P(
    cases, session_test,
    testing::Values(
        // The first two words of a program's command line in the FCBs of its PSP, as 29h parses them.
        session_case{"fcbs_of_the_command_line",
                     {},
                     path_line + "FCBARGS\r\nFCBARGS one.txt C:two\r\nFCBARGS Q:x.y c:\r\nFCBARGS /W *.TXT\r\n"
                                 "FCBARGS A:\\DIR\\NAME.EXT LONGERNAME.LONG\r\n"},
        session_case{"redirection",
                     {},
                     path_line + "ECHO hi > X.TXT\r\n"
                                 "ECHO more>>X.TXT\r\n"
                                 "TYPE X.TXT\r\n"
                                 "UPCASE < X.TXT\r\n"
                                 "UPCASE < X.TXT > UP.TXT\r\n"
                                 "ECHOTAIL one two >> UP.TXT\r\n"
                                 "LAPMGR ERRMSG > ERRORS.TXT\r\n"
                                 "UPCASE < NOSUCH.TXT\r\n"
                                 "DIR > A:\\LIST.TXT\r\n"},
        // 0Ah, 01h, 07h, 08h, 06h and 0Bh read the file as 3Fh on handle 0 does; its end gives ^Z.
        session_case{"console_functions_on_redirected_input",
                     {{"IN.TXT", "help\blo!\r\nabcdefline two\r\n"}, {"SHORT.TXT", "hel"}},
                     path_line + "CONIO < IN.TXT\r\n"
                                 "CONIO < SHORT.TXT > OUT.TXT\r\n"},
        session_case{"pipes",
                     {{"WORDS.TXT", "alpha\r\nbeta\r\n"}},
                     path_line + "TYPE WORDS.TXT | UPCASE\r\n"
                                 "ECHO piped twice | UPCASE | UPCASE > TWICE.TXT\r\n"
                                 "VER | UPCASE\r\n"
                                 "DIR /W\r\n"
                                 "A:\r\n"
                                 "VER | UPCASE | UPCASE\r\n"
                                 "a"  // Abort, at the write-protect error the pipe file meets on A:
                                 "C:\r\n"},
        session_case{"batch_file",
                     {{"EVERY.BAT",
                       "@ECHO OFF\r\n"
                       "REM every batch command, and the return code of EXIT5\r\n"
                       "ECHO %0 has %1 and %2\r\n"
                       "SET WHO=world\r\n"
                       "ECHO hello %WHO%, 100%% sure\r\n"
                       "EXIT5\r\n"
                       "IF ERRORLEVEL 6 ECHO wrong: 6\r\n"
                       "IF ERRORLEVEL 5 ECHO errorlevel 5 or more\r\n"
                       "IF NOT ERRORLEVEL 5 ECHO wrong: not 5\r\n"
                       "IF %1==first ECHO first is first\r\n"
                       "IF NOT %2==first ECHO second is not first\r\n"
                       "IF EXIST EVERY.BAT ECHO EVERY.BAT exists\r\n"
                       "IF NOT EXIST NOSUCH.TXT ECHO NOSUCH.TXT does not\r\n"
                       "SHIFT\r\n"
                       "ECHO after SHIFT: %0 %1 %2\r\n"
                       "GOTO :later\r\n"
                       "ECHO wrong: skipped by GOTO\r\n"
                       ":later\r\n"
                       "PAUSE\r\n"
                       "ECHO ON\r\n"
                       "ECHO echo is on\r\n"
                       "@ECHO quiet line\r\n"
                       "GOTO nowhere\r\n"
                       "ECHO wrong: after a missing label\r\n"}},
                     path_line + "EVERY first second\r\n"
                                 "Y"
                                 "ECHO %WHO%\r\n"
                                 "SET WHO=\r\n"},
        // IF ERRORLEVEL n holds for every level from n up; FOR over a directory's wildcard hands
        // the command each name with that directory.
        session_case{"errorlevels_and_for_in_a_directory",
                     {{"LEVELS.BAT",
                       "@ECHO OFF\r\n"
                       "EXIT5\r\n"
                       "IF ERRORLEVEL 0 ECHO 0 or more\r\n"
                       "IF ERRORLEVEL 4 ECHO 4 or more\r\n"
                       "IF ERRORLEVEL 6 ECHO wrong: 6 or more\r\n"
                       "IF NOT ERRORLEVEL 4 ECHO wrong: below 4\r\n"
                       "IF NOT ERRORLEVEL 255 ECHO below 255\r\n"
                       "FOR %%F IN (SUB\\*.TXT) DO TYPE %%F\r\n"}},
                     path_line + "MD SUB\r\n"
                                 "ECHO one> SUB\\ONE.TXT\r\n"
                                 "ECHO two> SUB\\TWO.TXT\r\n"
                                 "LEVELS\r\n"
                                 "FOR %F IN (SUB\\*.TXT) DO ECHO %F\r\n"},
        session_case{
            "for_and_call",
            {{"A.TXT", "a"},
             {"B.TXT", "b"},
             {"C.DAT", "c"},
             {"OUTER.BAT", "@ECHO OFF\r\nECHO outer %1\r\nCALL INNER.BAT deeper\r\nECHO outer again\r\n"},
             {"INNER.BAT", "ECHO inner %1\r\nCALL LAST\r\nECHO inner again\r\n"},
             {"LAST.BAT", "@ECHO last, echo was on\r\n"},
             {"CHAIN.BAT", "@ECHO OFF\r\nLAST\r\nECHO wrong: a batch run without CALL does not come back\r\n"}},
            path_line + "FOR %F IN (*.TXT C.DAT) DO TYPE %F\r\n"
                        "ECHO OFF\r\n"
                        "FOR %F IN (*.TXT) DO ECHO found %F\r\n"
                        "ECHO ON\r\n"
                        "OUTER start\r\n"
                        "CHAIN\r\n"
                        "FOR %F IN (A) DO FOR %G IN (B) DO ECHO %F\r\n"},
        session_case{"file_commands",
                     {{"ONE.TXT", "one\r\n\x1A"}, {"TWO.TXT", "two\r\n"}},
                     path_line + "DIR\r\n"
                                 "COPY ONE.TXT COPY1.TXT\r\n"
                                 "COPY ONE.TXT+TWO.TXT BOTH.TXT\r\n"
                                 "COPY /B ONE.TXT BIN.TXT\r\n"
                                 "COPY TWO.TXT CON\r\n"
                                 "COPY ONE.TXT ONE.TXT\r\n"
                                 "COPY NOSUCH.TXT X.TXT\r\n"
                                 "MD SUB\r\n"
                                 "COPY *.TXT SUB\r\n"
                                 "CD SUB\r\n"
                                 "REN COPY1.TXT RENAMED.TXT\r\n"
                                 "REN *.TXT *.OLD\r\n"
                                 "DIR /W\r\n"
                                 "DEL BOTH.OLD\r\n"
                                 "DEL *.*\r\n"
                                 "N\r\n"
                                 "DIR *.OLD/W\r\n"
                                 "DEL *.*\r\n"
                                 "Y\r\n"
                                 "DIR/W\r\n"
                                 "CD ..\r\n"
                                 "RD SUB\r\n"
                                 "RD NOSUCH\r\n"
                                 "DEL NOSUCH.TXT\r\n"
                                 "REN NOSUCH.TXT X.TXT\r\n"
                                 "TYPE ONE.TXT\r\n"
                                 "README.TXT\r\n"
                                 "VOL\r\n"
                                 "VERIFY\r\n"
                                 "VERIFY ON\r\n"
                                 "VERIFY\r\n"
                                 "VERIFY OFF\r\n"
                                 "BREAK\r\n"
                                 "PROMPT $p$g\r\n"
                                 "PROMPT\r\n"
                                 "EXIT\r\n"
                                 "ECHO wrong: after EXIT\r\n"},
        // A binary file copies whole, Ctrl-Z bytes and all, in every chunk; /A stops at the first.
        session_case{"copy_of_a_binary_file",
                     {{"BIN.DAT", std::string(700, 'a') + "\x1A" + std::string(1500, 'b') + "\x1A" + "end"}},
                     path_line + "COPY BIN.DAT WHOLE.DAT\r\n"
                                 "COPY /A BIN.DAT CUT.DAT\r\n"},
        // Each write meets "Write protect", answered Fail, then Abort; the files stay as they were.
        session_case{"drive_c_read_only",
                     {{"README", "read me\r\n"}, {"Makefile", "all:\n"}},
                     path_line + "DEL README\r\n"
                                 "f"
                                 "DEL *.*\r\n"
                                 "Y\r\n"
                                 "a"
                                 "COPY README COPY.TXT\r\n"
                                 "f"
                                 "COPY README COPY.TXT\r\n"
                                 "a"
                                 "MD SUB\r\n"
                                 "f"
                                 "REN README README.TXT\r\n"
                                 "f",
                     true},
        session_case{"control_c_in_a_batch_file",
                     {{"LOOP.BAT", "@ECHO OFF\r\nFOREVER\r\nECHO went on\r\nFOREVER\r\nECHO wrong: ended\r\n"}},
                     path_line + "LOOP\r\n"
                                 "N\r\n"
                                 "Y\r\n"
                                 "ECHO back at the prompt\r\n"},
        session_case{"more_commands", screenful_of_files(),
                     path_line + "DIR /P\r\n"
                                 " \r\n"
                                 "COPY CON TYPED.TXT\r\n"
                                 "typed at the console\r\n"
                                 "\x1A\r\n"
                                 "COPY TYPED.TXT+FILE00.TXT\r\n"
                                 "TYPE TYPED.TXT\r\n"
                                 "ECHO.\r\n"
                                 "MD SUB\r\n"
                                 "CD\\SUB\r\n"
                                 "CD\r\n"
                                 "CD..\r\n"
                                 "A:\r\n"
                                 "CD\r\n"
                                 "C:\r\n"
                                 "Q:\r\n"
                                 "IF ==x ECHO wrong\r\n"
                                 "IF ERRORLEVEL x ECHO wrong\r\n"
                                 "FOR %F IN A DO ECHO %F\r\n"
                                 "SET NOEQUALS\r\n"
                                 "DEL\r\n"
                                 "DEL FILE1?.TXT\r\n"
                                 "DIR /W FILE*.*\r\n"},
        session_case{"date_and_time",
                     {},
                     "DATE\r\n"
                     "\r\n"
                     "DATE 13-45-90\r\n"
                     "12-24-1991\r\n"
                     "DATE\r\n"
                     "\r\n"
                     "TIME 25:00\r\n"
                     "23:59:58.50\r\n"
                     "TIME\r\n"
                     "\r\n"
                     "PROMPT $d $t$g\r\n"
                     "VER\r\n"},
        session_case{"return_code_at_the_end", {}, path_line + "EXIT5\r\n"},
        // Ctrl-C for DIR /P's and PAUSE's key: DIR ends, and the batch file asks whether to end.
        session_case{"control_c_at_a_pause", screenful_of_files(),
                     "DIR /P\r\n"
                     "\x03"
                     "COPY CON WAIT.BAT\r\n"
                     "PAUSE\r\n"
                     "ECHO wrong: after PAUSE\r\n"
                     "\x1A\r\n"
                     "WAIT\r\n"
                     "\x03"
                     "Y\r\n"
                     "ECHO back at the prompt\r\n"}),
    [](const testing::TestParamInfo<session_case>& info) { return std::string(info.param.name); });

}  // namespace
