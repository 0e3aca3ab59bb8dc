// CHKDSK at the prompt: the report of the system disk and of drive C:'s folder, whole clusters
// for each file and directory, hidden files apart; /V, /F on C:; then its errors.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "support/prompt_session.h"

namespace {

using test_support::c_file;

const std::vector<c_file> files = {
    {"EMPTY.TXT", ""},
    {"SMALL.TXT", "x"},
    {"CLUSTER.DAT", std::string(2048, 'c')},
    {"OVER.DAT", std::string(2049, 'o')},
    {"HIDDEN.SYS", std::string(100, 'h')},
    {"SUB/INNER.TXT", "inner"},
};

void hide(t1400::machine& m) {
    ASSERT_EQ(::setxattr((m.settings.drive_c + "/HIDDEN.SYS").c_str(), "user.DOSATTRIB", "0x2", 3, 0), 0);
}

// Drive C:'s size and free space are the host file system's, which no test can hold still.
std::string without_free_space(std::string text) {
    for (std::size_t at = text.find("bytes available on disk"); at != std::string::npos;
         at = text.find("bytes available on disk", at + 1)) {
        const std::size_t line = text.rfind('\n', at) + 1;
        text.replace(line, at - line, "(the host's)");
    }
    for (std::size_t at = text.find("bytes total disk space"); at != std::string::npos;
         at = text.find("bytes total disk space", at + 1)) {
        const std::size_t line = text.rfind('\n', at) + 1;
        text.replace(line, at - line, "(the host's)");
    }
    return text;
}

// The system disk is a full 720 KB diskette of 1 KB clusters; /F finds nothing to repair.
TEST(chkdsk, reports_the_system_disk) {
    test_support::expect_golden(
        test_support::prompt_session_transcript({{}, "CHKDSK A:\r\nA:\r\nCHKDSK /f /v\r\nC:\r\n", {}}),
        "dos_disk/golden/chkdsk/system_disk.txt");
}

TEST(chkdsk, reports_drive_c_in_clusters_of_2_kb) {
    test_support::expect_golden(without_free_space(test_support::prompt_session_transcript(
                                    {files, "CHKDSK\r\nCHKDSK /V\r\nCHKDSK C: /F\r\n", hide})),
                                "dos_disk/golden/chkdsk/drive_c.txt");
}

struct chkdsk_error {
    const char* command_line;
    const char* keys;     // typed after it: the answer to a critical error's question
    const char* message;  // what the screen shows (the command line is echoed on standard output)
};

void PrintTo(const chkdsk_error& e, std::ostream* out) { *out << e.command_line; }

class chkdsk_errors : public testing::TestWithParam<chkdsk_error> {};

TEST_P(chkdsk_errors, are_told_on_standard_error_with_exit_code_1) {
    const chkdsk_error& e = GetParam();
    test_support::expect_refused(files, e.command_line, e.keys, e.message, "", 1);
}

INSTANTIATE_TEST_SUITE_P(
    cases, chkdsk_errors,
    testing::Values(chkdsk_error{"CHKDSK /X", "", "Invalid parameter /X\n"},
                    chkdsk_error{"CHKDSK *.*", "", "Invalid parameter *.*\n"},
                    chkdsk_error{"CHKDSK Q:", "", "Invalid drive specification\n"},
                    chkdsk_error{
                        "CHKDSK B:", "F",
                        "\nNot ready error reading drive B\nAbort, Retry, Fail? F\nInvalid drive specification\n"}),
    [](const testing::TestParamInfo<chkdsk_error>& info) { return "case_" + std::to_string(info.index); });

}  // namespace
