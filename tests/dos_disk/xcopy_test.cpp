// XCOPY at the prompt on drive C:'s folder: trees with /S and /E, the file-or-directory question,
// /P, the archive bit with /A and /M, /D:, a full disk, more files than memory holds; then its
// errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/disk_room.h"
#include "support/golden.h"
#include "support/prompt_session.h"
#include "t1400/machine_clock.h"

namespace {

using test_support::c_file;
using test_support::disk_room;

void set_archive(const t1400::machine& m, const std::string& name) {
    const std::string path = m.settings.drive_c + "/" + name;
    ASSERT_EQ(::setxattr(path.c_str(), "user.DOSATTRIB", "0x20", 4, 0), 0);
}

void stamp(const t1400::machine& m, const std::string& name, std::chrono::local_seconds when) {
    const std::time_t at = t1400::host_time_from_standard(when);
    const ::timespec times[2] = {{at, 0}, {at, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (m.settings.drive_c + "/" + name).c_str(), times, 0), 0);
}

constexpr std::chrono::local_seconds june(unsigned day) {
    return std::chrono::local_days{std::chrono::year{1990} / std::chrono::June / day} + std::chrono::hours{9};
}

const std::vector<c_file> tree_files = {
    {"DOCS/ONE.TXT", "one\r\n"},     {"DOCS/NOTES.DOC", "notes\r\n"},          {"DOCS/HIDDEN.TXT", "hidden\r\n"},
    {"DOCS/SUB/TWO.TXT", "two\r\n"}, {"DOCS/SUB/DEEP/THREE.TXT", "three\r\n"}, {"DOCS/SUB/ONLY.DOC", "only doc\r\n"},
    {"DOCS/EMPTY/.keep", ""},  // not a DOS name: the folder looks empty
};

const std::vector<c_file> flat_files = {
    {"ONE.TXT", "one\r\n"},
    {"TWO.TXT", "two\r\n"},
    {"THREE.DOC", "three\r\n"},
    {"OLD.TXT", "old\r\n"},
};

struct xcopy_session {
    const char* name;  // its golden file's
    std::vector<c_file> files;
    const char* script;
    std::function<void(t1400::machine&)> prepare;
};

void PrintTo(const xcopy_session& s, std::ostream* out) { *out << s.name; }

class xcopy_sessions : public testing::TestWithParam<xcopy_session> {};

TEST_P(xcopy_sessions, match_their_transcripts) {
    const xcopy_session& s = GetParam();
    test_support::expect_golden(test_support::prompt_session_transcript({s.files, s.script, s.prepare}),
                                std::string("dos_disk/golden/xcopy/") + s.name + ".txt");
}

INSTANTIATE_TEST_SUITE_P(
    cases, xcopy_sessions,
    testing::Values(
        // /S makes only the directories that get files, /E the empty ones too; hidden files stay.
        xcopy_session{"subdirectories", tree_files,
                      "XCOPY DOCS C:\\BACK\\ /S\r\n"
                      "XCOPY docs\\*.txt copy2 /s /e\r\nd"
                      "XCOPY DOCS FLAT\r\nD"
                      "CD DOCS\r\n"
                      "XCOPY *.DOC \\DOCCOPY\\ /S\r\n"
                      "CD \\\r\n"
                      "TREE\r\n",
                      [](t1400::machine& m) {
                          const std::string path = m.settings.drive_c + "/DOCS/HIDDEN.TXT";
                          ASSERT_EQ(::setxattr(path.c_str(), "user.DOSATTRIB", "0x2", 3, 0), 0);
                      }},
        // A target that is not there is asked about, a key other than F or D asked again; one
        // that is there, or holds wildcards, is not.
        xcopy_session{"file_or_directory",
                      flat_files,
                      "XCOPY ONE.TXT NEW.TXT\r\nf"
                      "XCOPY TWO.TXT NEW.TXT\r\n"
                      "XCOPY ONE.TXT NEWDIR\r\nxD"
                      "XCOPY TWO.TXT NEWDIR\r\n"
                      "XCOPY *.TXT *.BAK\r\n"
                      "XCOPY THREE.DOC NEWDIR\\?????X.*\r\n"
                      "XCOPY T*.* SUB\\DEEPER\\ONE.ALL\r\nF",
                      {}},
        // Keys but Y and N are asked again; DOS's verify setting is put back as it was.
        xcopy_session{"prompt_each", flat_files, "XCOPY *.* BACK\\ /P /V\r\nYnqyNVERIFY\r\n", {}},
        // The copies get the archive bit as new files, a file written gets it again; /M clears it on
        // what it copied.
        xcopy_session{"archive_bit", flat_files,
                      "ATTRIB *.*\r\n"
                      "XCOPY *.* BACK\\ /A\r\n"
                      "ATTRIB *.*\r\n"
                      "XCOPY *.* BACK2\\ /M\r\n"
                      "ATTRIB *.*\r\n"
                      "ATTRIB BACK2\\*.*\r\n"
                      "XCOPY *.* BACK3\\ /M\r\n"
                      "ECHO changed >> TWO.TXT\r\n"
                      "XCOPY *.* BACK3\\ /M\r\n",
                      [](t1400::machine& m) {
                          set_archive(m, "ONE.TXT");
                          set_archive(m, "THREE.DOC");
                      }},
        // A copy keeps its source's date and time; the last run finds none and ends with exit code 1.
        xcopy_session{"since_date", flat_files,
                      "XCOPY *.* BACK\\ /D:06-14-90\r\n"
                      "XCOPY *.* BACK2\\ /D:6/15/1990\r\n"
                      "DIR BACK\\*.TXT\r\n"
                      "XCOPY *.* BACK3\\ /D:2-29-92\r\n",
                      [](t1400::machine& m) {
                          stamp(m, "OLD.TXT", june(1));
                          stamp(m, "TWO.TXT", june(14));
                          stamp(m, "THREE.DOC", june(15));
                          stamp(m, "ONE.TXT", june(16));
                      }}),
    [](const testing::TestParamInfo<xcopy_session>& info) { return std::string(info.param.name); });

// A disk that fills: the file that did not fit is deleted, the one before it stays, and the rest
// are not begun. Its second chunk finds no room at all, which a host tells as an error.
TEST(xcopy, deletes_the_file_a_full_disk_could_not_take) {
    const std::vector<c_file> files = {
        {"A.TXT", "small\r\n"},
        {"B.DAT", std::string(40000, 'b')},
        {"C.TXT", "after\r\n"},
    };
    std::optional<disk_room> room;
    const test_support::prompt_session_run run = test_support::run_prompt_session(
        {files, "XCOPY *.* BACK\\\r\n", [&](t1400::machine&) { room.emplace(32768); }});
    room.reset();
    EXPECT_EQ(run.output,
              "C>XCOPY *.* BACK\\\r\nReading source file(s)...\r\nA.TXT\r\nB.DAT\r\nC.TXT\r\n        1 File(s) "
              "copied\r\n\r\nC>");
    EXPECT_EQ(run.screen, "Insufficient disk space\n");
    EXPECT_EQ(run.return_code, 4);
    EXPECT_EQ(run.drive_c, "== A.TXT (7 bytes)\nsmall\r\n\n== B.DAT (40000 bytes)\n" + files[1].bytes +
                               "\n== BACK/A.TXT (7 bytes)\nsmall\r\n\n== C.TXT (7 bytes)\nafter\r\n\n");
}

// More bytes than memory holds and more files than its table: each is written whole, in order.
TEST(xcopy, copies_more_than_memory_holds) {
    std::vector<c_file> files;
    std::string big;
    for (int i = 0; i < 700000; ++i) big.push_back(static_cast<char>(i * 7 % 251));
    files.push_back({"BIG.DAT", big});
    for (int i = 0; i < 300; ++i) files.push_back({"F" + std::to_string(100 + i) + ".TXT", std::to_string(i)});
    const test_support::prompt_session_run run = test_support::run_prompt_session({files, "XCOPY *.* BACK\\\r\n", {}});
    std::string expected;
    for (const std::string folder : {"BACK/", ""})
        for (const c_file& file : files)
            expected +=
                "== " + folder + file.name + " (" + std::to_string(file.bytes.size()) + " bytes)\n" + file.bytes + "\n";
    EXPECT_EQ(run.drive_c, expected);
    EXPECT_EQ(run.return_code, 0);
    EXPECT_EQ(run.output.substr(run.output.find("F399.TXT")), "F399.TXT\r\n      301 File(s) copied\r\n\r\nC>");
}

struct xcopy_error {
    const char* command_line;
    const char* keys;     // typed after it
    const char* output;   // its standard output
    const char* message;  // what the screen shows: standard error and DOS's questions (the command line
                          // is echoed on standard output)
    int exit_code;
};

void PrintTo(const xcopy_error& e, std::ostream* out) { *out << e.command_line; }

class xcopy_errors : public testing::TestWithParam<xcopy_error> {};

TEST_P(xcopy_errors, are_told_with_their_exit_codes_and_write_nothing) {
    const xcopy_error& e = GetParam();
    const std::vector<c_file> files = {{"ONE.TXT", "one\r\n"}, {"SUB/TWO.TXT", "two\r\n"}};
    const test_support::prompt_session_run run =
        test_support::expect_refused(files, e.command_line, e.keys, e.message, e.output, e.exit_code);
    EXPECT_EQ(run.drive_c, "== ONE.TXT (5 bytes)\none\r\n\n== SUB/TWO.TXT (5 bytes)\ntwo\r\n\n");
}

#define READING "Reading source file(s)...\r\n"
#define NONE_COPIED "        0 File(s) copied\r\n"
#define FILE_OR_DIRECTORY(name) \
    "Does " name " specify a file name\r\nor directory name on the target\r\n(F = file, D = directory)?"

INSTANTIATE_TEST_SUITE_P(
    cases, xcopy_errors,
    testing::Values(
        xcopy_error{"XCOPY", "", "", "Invalid number of parameters\n", 4},
        xcopy_error{"XCOPY ONE.TXT BACK\\ SUB", "", "", "Invalid number of parameters\n", 4},
        xcopy_error{"XCOPY /X ONE.TXT BACK\\", "", "", "Invalid switch\n", 4},
        xcopy_error{"XCOPY ONE.TXT BACK\\ /SE", "", "", "Invalid switch\n", 4},
        xcopy_error{"XCOPY ONE.TXT BACK\\ /D", "", "", "Invalid switch\n", 4},
        xcopy_error{"XCOPY ONE.TXT BACK\\ /D:02-30-90", "", "", "Invalid date\n", 4},
        xcopy_error{"XCOPY ONE.TXT BACK\\ /D:1-1-1979", "", "", "Invalid date\n", 4},
        xcopy_error{"XCOPY Q:*.* BACK\\", "", "", "Invalid drive specification\n", 4},
        xcopy_error{"XCOPY ONE.TXT Q:", "", "", "Invalid drive specification\n", 4},
        xcopy_error{"XCOPY NOSUCH.TXT BACK\\", "", READING NONE_COPIED, "File not found\n", 1},
        xcopy_error{"XCOPY \\NODIR\\*.* BACK\\", "", READING, "Path not found\n", 4},
        xcopy_error{"XCOPY B:*.* BACK\\", "F", READING,
                    "\nNot ready error reading drive B\nAbort, Retry, Fail? F\nAccess denied\n", 4},
        xcopy_error{"XCOPY ONE.TXT A:\\", "F", READING "ONE.TXT\r\n" NONE_COPIED,
                    "\nWrite protect error writing drive A\nAbort, Retry, Fail? F\nFile creation error\n", 5},
        xcopy_error{"XCOPY C:\\ BACK\\ /S", "", "", "Cannot perform a cyclic copy\n", 4},
        xcopy_error{"XCOPY . SUB\\DEEP /S", "D", FILE_OR_DIRECTORY("SUB\\DEEP") "D\r\n",
                    "Cannot perform a cyclic copy\n", 4},
        xcopy_error{"XCOPY ONE.TXT", "", "", "File cannot be copied onto itself\n", 4},
        xcopy_error{"XCOPY ONE.TXT BACK\\ /W", "\x03", "Press any key to begin copying file(s)^C\r\n", "", 2},
        xcopy_error{"XCOPY *.TXT NEW", "\x03", FILE_OR_DIRECTORY("NEW") "^C\r\n", "", 2}),
    [](const testing::TestParamInfo<xcopy_error>& info) { return "case_" + std::to_string(info.index); });

}  // namespace
