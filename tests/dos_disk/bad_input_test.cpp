// Every external command against the input that goes wrong: a switch it does not know, a file that
// is not there, drive B: with no disk in it, write-protected drive A:, a full drive C:. Each case
// is compared whole with its transcript: standard output, the screen (standard error and DOS's
// critical error question), the exit code and every file drive C: holds afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/disk_room.h"
#include "support/golden.h"
#include "support/prompt_session.h"

namespace {

using test_support::c_file;

const std::vector<c_file> files = {
    {"FRUIT.TXT", "cherry\r\nbanana\r\napple\r\nmango\r\n"},
    {"OTHER.TXT", "cherry\r\n"},
};

struct bad_input {
    const char* name;  // of the golden file
    const char* command_line;
    const char* keys;             // typed after it: answers to its questions
    unsigned room_on_c_bytes{0};  // how much a file on drive C: may hold; 0 for a disk with room
};

void PrintTo(const bad_input& c, std::ostream* out) { *out << c.command_line; }

class bad_inputs : public testing::TestWithParam<bad_input> {};

TEST_P(bad_inputs, are_told_with_their_exit_codes_and_leave_nothing_half_written) {
    const bad_input& c = GetParam();
    std::optional<test_support::disk_room> room;
    const test_support::prompt_session_run run =
        test_support::run_prompt_session({files, std::string(c.command_line) + "\r\n" + c.keys, [&](t1400::machine&) {
                                              if (c.room_on_c_bytes != 0) room.emplace(c.room_on_c_bytes);
                                          }});
    room.reset();
    test_support::expect_golden(run.output + "\n--- screen ---\n" + run.screen + "--- return code " +
                                    std::to_string(run.return_code) + ", drive C: afterwards ---\n" + run.drive_c,
                                std::string("dos_disk/golden/bad_input/") + c.name + ".txt");
}

std::string case_name(const testing::TestParamInfo<bad_input>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    unknown_switch, bad_inputs,
    testing::Values(
        bad_input{"more_switch", "MORE /Z < FRUIT.TXT", ""}, bad_input{"sort_switch", "SORT /Z < FRUIT.TXT", ""},
        bad_input{"find_switch", "FIND /Z \"a\" FRUIT.TXT", ""}, bad_input{"attrib_switch", "ATTRIB /Z FRUIT.TXT", ""},
        bad_input{"tree_switch", "TREE /Z", ""}, bad_input{"comp_switch", "COMP FRUIT.TXT OTHER.TXT /Z", "N"},
        bad_input{"chkdsk_switch", "CHKDSK /Z", ""}, bad_input{"print_switch", "PRINT /Z", ""},
        bad_input{"mode_switch", "MODE /Z", ""}, bad_input{"assign_switch", "ASSIGN /Z", ""},
        bad_input{"append_switch", "APPEND /Z", ""}, bad_input{"xcopy_switch", "XCOPY FRUIT.TXT BACK\\ /Z", ""},
        bad_input{"graftabl_switch", "GRAFTABL /Z", ""}, bad_input{"edlin_switch", "EDLIN FRUIT.TXT /Z", ""}),
    case_name);

// SORT reads only its standard input: the shell tells its missing file and runs nothing.
INSTANTIATE_TEST_SUITE_P(missing_file, bad_inputs,
                         testing::Values(bad_input{"find_missing", "FIND \"a\" NOSUCH.TXT", ""},
                                         bad_input{"attrib_missing", "ATTRIB NOSUCH.TXT", ""},
                                         bad_input{"comp_missing", "COMP NOSUCH.TXT FRUIT.TXT", "N"},
                                         bad_input{"chkdsk_missing", "CHKDSK NOSUCH.TXT", ""},
                                         bad_input{"print_missing", "PRINT /D:PRN NOSUCH.TXT", ""},
                                         bad_input{"xcopy_missing", "XCOPY NOSUCH.TXT BACK\\", ""},
                                         bad_input{"sort_missing", "SORT < NOSUCH.TXT", ""}),
                         case_name);

// The critical error question answered Fail, and once Abort.
INSTANTIATE_TEST_SUITE_P(drive_not_ready, bad_inputs,
                         testing::Values(bad_input{"find_not_ready", "FIND \"a\" B:FRUIT.TXT", "F"},
                                         bad_input{"attrib_not_ready", "ATTRIB B:FRUIT.TXT", "F"},
                                         bad_input{"tree_not_ready", "TREE B:", "F"},
                                         bad_input{"comp_not_ready", "COMP B:FRUIT.TXT FRUIT.TXT", "FN"},
                                         bad_input{"chkdsk_not_ready", "CHKDSK B:", "F"},
                                         bad_input{"chkdsk_not_ready_abort", "CHKDSK B:", "A"},
                                         bad_input{"print_not_ready", "PRINT /D:PRN B:FRUIT.TXT", "F"},
                                         bad_input{"xcopy_not_ready_source", "XCOPY B:FRUIT.TXT BACK\\", "F"},
                                         bad_input{"xcopy_not_ready_target", "XCOPY FRUIT.TXT B:", "F"},
                                         bad_input{"edlin_not_ready", "EDLIN B:NEW.TXT", "F"},
                                         bad_input{"sort_not_ready", "SORT < FRUIT.TXT > B:OUT.TXT", "F"}),
                         case_name);

// A filter's output file is the shell's to make, and it fails before the filter runs.
INSTANTIATE_TEST_SUITE_P(write_protected, bad_inputs,
                         testing::Values(bad_input{"sort_write_protected", "SORT < FRUIT.TXT > A:\\OUT.TXT", "F"},
                                         bad_input{"find_write_protected", "FIND \"a\" FRUIT.TXT > A:\\OUT.TXT", "F"},
                                         bad_input{"attrib_write_protected", "ATTRIB +R A:\\COMMAND.COM", "F"},
                                         bad_input{"xcopy_write_protected", "XCOPY FRUIT.TXT A:\\", "F"},
                                         bad_input{"xcopy_write_protected_directory", "XCOPY FRUIT.TXT A:\\NEWDIR\\",
                                                   "F"},
                                         bad_input{"edlin_write_protected", "EDLIN A:\\NEW.TXT", "F"}),
                         case_name);

// Output redirected by the shell keeps what fitted: the filter cannot know its name to delete it,
// and only SORT tells the disk full. A file XCOPY or EDLIN could not finish is gone.
INSTANTIATE_TEST_SUITE_P(full_disk, bad_inputs,
                         testing::Values(bad_input{"sort_full", "SORT < FRUIT.TXT > OUT.TXT", "", 10},
                                         bad_input{"find_full", "FIND \"a\" FRUIT.TXT > OUT.TXT", "", 10},
                                         bad_input{"more_full", "MORE < FRUIT.TXT > OUT.TXT", "", 10},
                                         bad_input{"tree_full", "TREE /F > OUT.TXT", "", 10},
                                         bad_input{"xcopy_full", "XCOPY FRUIT.TXT BACK\\", "", 10},
                                         bad_input{"edlin_full", "EDLIN OTHER.TXT",
                                                   "1\r\na longer line than fits\r\nE\r\n", 10}),
                         case_name);

}  // namespace
