// ATTRIB at the prompt on drive C:'s folder: read-only as the host's write permission, hidden
// and archive as the extended attribute the drive keeps; wildcards, /S; then its errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "support/prompt_session.h"

namespace {

using test_support::c_file;

const std::vector<c_file> files = {
    {"ONE.TXT", "one\r\n"}, {"LOCKED.TXT", "locked\r\n"}, {"HIDDEN.TXT", "hidden\r\n"},
    {"PROG.COM", "\xC3"},   {"SUB/DEEP.TXT", "deep\r\n"}, {"SUB/INNER/DEEPER.TXT", "deeper\r\n"},
};

// LOCKED.TXT read-only on the host; HIDDEN.TXT hidden, without its archive bit.
void set_attributes(t1400::machine& m) {
    const std::string folder = m.settings.drive_c;
    ASSERT_EQ(::chmod((folder + "/LOCKED.TXT").c_str(), 0444), 0);
    ASSERT_EQ(::setxattr((folder + "/HIDDEN.TXT").c_str(), "user.DOSATTRIB", "0x2", 3, 0), 0);
}

TEST(attrib, shows_and_changes_read_only_and_archive) {
    const std::string script =
        "ATTRIB *.*\r\n"
        "ATTRIB +R ONE.TXT\r\n"
        "ATTRIB ONE.TXT\r\n"
        "ECHO more >> ONE.TXT\r\n"
        "ATTRIB -r -a *.TXT\r\n"
        "ATTRIB *.TXT\r\n"
        "ECHO more >> LOCKED.TXT\r\n"
        "ATTRIB +A HIDDEN.TXT\r\n"
        "ATTRIB /S *.TXT\r\n"
        "ATTRIB +R SUB\\*.* /S\r\n"
        "ATTRIB C:\\SUB\\INNER\\*.*\r\n"
        "CD SUB\r\n"
        "ATTRIB -R /S DEEP*.*\r\n"
        "ATTRIB /S ..\\*.COM\r\n";
    test_support::expect_golden(test_support::prompt_session_transcript({files, script, set_attributes}),
                                "dos_disk/golden/attrib/read_only_hidden_archive.txt");
}

struct attrib_error {
    const char* command_line;
    const char* keys;     // typed after it: the answer to a critical error's question
    const char* message;  // what the screen shows (the command line is echoed on standard output)
    int exit_code;
};

void PrintTo(const attrib_error& e, std::ostream* out) { *out << e.command_line; }

class attrib_errors : public testing::TestWithParam<attrib_error> {};

TEST_P(attrib_errors, are_told_on_standard_error) {
    const attrib_error& e = GetParam();
    test_support::expect_refused(files, e.command_line, e.keys, e.message, "", e.exit_code);
}

INSTANTIATE_TEST_SUITE_P(
    cases, attrib_errors,
    testing::Values(
        attrib_error{"ATTRIB", "", "Invalid number of parameters\n", 1},
        attrib_error{"ATTRIB +R", "", "Invalid number of parameters\n", 1},
        attrib_error{"ATTRIB ONE.TXT PROG.COM", "", "Invalid number of parameters\n", 1},
        attrib_error{"ATTRIB +H ONE.TXT", "", "Invalid parameter +H\n", 1},
        attrib_error{"ATTRIB +RA ONE.TXT", "", "Invalid parameter +RA\n", 1},
        attrib_error{"ATTRIB /X ONE.TXT", "", "Invalid parameter /X\n", 1},
        attrib_error{"ATTRIB NOSUCH.TXT", "", "File not found\n", 1},
        attrib_error{"ATTRIB \\NODIR\\*.*", "", "Path not found\n", 1},
        attrib_error{"ATTRIB Q:*.*", "", "Path not found\n", 1},
        attrib_error{"ATTRIB B:*.*", "F", "\nNot ready error reading drive B\nAbort, Retry, Fail? F\nAccess denied\n",
                     1},
        attrib_error{"ATTRIB +R A:\\COMMAND.COM", "F",
                     "\nWrite protect error writing drive A\nAbort, Retry, Fail? F\nAccess denied - A:\\COMMAND.COM\n",
                     1}),
    [](const testing::TestParamInfo<attrib_error>& info) { return "case_" + std::to_string(info.index); });

}  // namespace
