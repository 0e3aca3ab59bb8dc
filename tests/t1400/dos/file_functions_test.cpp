// The file functions COMMAND.COM's internal commands stand on: directories made and removed,
// files created, renamed, deleted, stamped and their handles duplicated, with the drive's
// contents after each table of calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "support/golden.h"
#include "support/held_clock.h"
#include "support/lapmgr_harness.h"
#include "t1400/cpu/guest_fixture.h"
#include "t1400/dos/files_fixture.h"
#include "t1400/drives/directory.h"
#include "t1400/drives/drive.h"

namespace files_test {
namespace {

using t1400::cpu_regs;

std::string hex(unsigned value, int digits = 2) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

class file_functions : public ::testing::Test, public laptop_with_folder {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root + "/TOOLS/BIN");
        std::filesystem::create_directory(root + "/EMPTY");
        std::ofstream(root + "/README.TXT") << "read me";
        std::ofstream(root + "/TOOLS/TOOL.EXE") << "tool";
        std::ofstream(root + "/ro.txt") << "r";
        ::chmod((root + "/ro.txt").c_str(), 0444);
        t1400::add_system_file(*m, "A:\\SAMPLES\\ONE.COM", {1}, 0x00);
        cpu_regs r;
        r.dx = t1400::drive_c;
        call(0x0E00, r);
    }

    // One call with a path in DS:DX (and a second one in ES:DI), as "AX path [path2] CX -> result".
    std::string step(std::uint16_t ax, const std::string& path, const std::string& second = {}, std::uint16_t cx = 0) {
        cpu_regs r;
        r.cx = cx;
        put_text(second_path_at, second);
        r.es = scratch;
        r.di = second_path_at;
        r = call_with_path(ax, path, r);
        std::string line = hex(ax, 4) + " " + path + (second.empty() ? "" : " " + second) + " CX=" + hex(cx, 4);
        line += r.carry_set() ? " -> error " + hex(r.ax) : " -> ok";
        if (!r.carry_set() && (ax >> 8 == 0x3C || ax >> 8 == 0x5B)) on_handle(0x3E00, r.ax);
        return line + "\n";
    }

    // Every host entry below drive C:'s folder, with its size or "<DIR>" and its write permission.
    std::string tree() const {
        std::vector<std::string> lines;
        for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
            const std::string name = item.path().string().substr(root.size() + 1);
            const bool writable =
                (item.status().permissions() & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
            lines.push_back(name + (item.is_directory() ? " <DIR>" : " " + std::to_string(item.file_size())) +
                            (writable ? "" : " read-only"));
        }
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines) text += "  " + line + "\n";
        return text;
    }

    // A file of drive C: opened by 3Dh.
    std::uint16_t open(const std::string& path, std::uint8_t mode = 0) {
        const cpu_regs r = call_with_path(static_cast<std::uint16_t>(0x3D00 | mode), path);
        EXPECT_FALSE(r.carry_set()) << path;
        return r.ax;
    }
};

TEST_F(file_functions, directories_and_names_change_as_dos_changes_them) {
    std::string log;
    for (const auto& [ax, path, second, cx] : std::vector<std::tuple<std::uint16_t, std::string, std::string, int>>{
             {0x3900, "NEW", "", 0},                               // made in upper case
             {0x3900, "new", "", 0},                               // taken
             {0x3900, "README.TXT", "", 0},                        // taken by a file
             {0x3900, "NOWHERE\\X", "", 0},                        // no such parent
             {0x3900, "BAD*", "", 0},                              // no wildcards
             {0x3900, "A:\\SAMPLES\\NEW", "", 0},                  // the read-only drive
             {0x3900, "CON", "", 0},                               // a device's name
             {0x3A00, "TOOLS", "", 0},                             // not empty
             {0x3A00, "README.TXT", "", 0},                        // no directory
             {0x3A00, "\\", "", 0},                                // the root
             {0x3A00, "NOWHERE", "", 0},                           //
             {0x3A00, "A:\\SAMPLES", "", 0},                       //
             {0x3A00, "empty", "", 0},                             // removed
             {0x5600, "README.TXT", "TOOLS\\BIN\\R.TXT", 0},       // moved to another directory
             {0x5600, "TOOLS\\TOOL.EXE", "TOOLS\\BIN\\R.TXT", 0},  // the new name is taken
             {0x5600, "TOOLS\\TOOL.EXE", "A:\\TOOL.EXE", 0},       // not across drives
             {0x5600, "GONE.TXT", "G.TXT", 0},                     //
             {0x5600, "TOOLS\\TOOL.EXE", "NOWHERE\\T.EXE", 0},     //
             {0x5600, "TOOLS\\TOOL.EXE", "T*.EXE", 0},             //
             {0x5600, "NEW", "TOOLS\\NEW", 0},                     // a directory stays in its parent
             {0x5600, "NEW", "OLD", 0},                            // but takes a new name there
             {0x5600, "A:\\SAMPLES\\ONE.COM", "A:\\TWO.COM", 0},   //
             {0x5600, "RO.TXT", "RO2.TXT", 0},                     // read-only files can be renamed
             {0x4100, "RO2.TXT", "", 0},                           // but not deleted
             {0x4100, "OLD", "", 0},                               // nor directories
             {0x3C00, "HIDDEN.TXT", "", 0x03},                     // made read-only and hidden
             {0x3C00, "HIDDEN.TXT", "", 0},                        // a read-only file is not truncated
             {0x5B00, "TOOLS\\TOOL.EXE", "", 0},                   // 5Bh never replaces
             {0x5B00, "TOOLS\\NEW.EXE", "", 0},                    //
             {0x5B00, "A:\\NEW.EXE", "", 0},                       //
             {0x3B00, "OLD", "", 0},                               // now current
             {0x3A00, "C:\\OLD", "", 0},                           // the current directory
             {0x3A00, ".", "", 0},                                 //
         })
        log += step(ax, path, second, static_cast<std::uint16_t>(cx));
    test_support::expect_golden(log + "drive C: after:\n" + tree(), "t1400/dos/golden/file_functions.txt");
}

TEST_F(file_functions, a_temporary_file_gets_a_fresh_name_after_the_path) {
    put_text(path_at, "TOOLS\\");
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
        cpu_regs r;
        r.ds = scratch, r.dx = path_at;
        r = call(0x5A00, r);
        ASSERT_FALSE(r.carry_set());
        names.push_back(text_at(path_at));
        on_handle(0x3E00, r.ax);
        put_text(path_at, "TOOLS\\");
    }
    ASSERT_NE(names[0], names[1]);
    for (const std::string& name : names) {
        ASSERT_EQ(name.size(), 6 + 8u) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 6), std::string::npos) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(root + "/TOOLS/" + name.substr(6)));
    }
    expect_errors({{0x5A00, "NOWHERE\\", 3}, {0x5A00, "A:\\", 0x53}});
}

// While the clock stands, each call starts past the name the last one made: it does not try
// every name made before it again, and a name freed since is not taken twice in one reading.
TEST_F(file_functions, temporary_files_in_one_clock_reading_take_the_numbers_after_the_last) {
    test_support::hold_clock(*m, std::chrono::sys_seconds{std::chrono::hours{24 * 365 * 30 + 9}});
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        cpu_regs r;
        r.ds = scratch, r.dx = path_at;
        put_text(path_at, "TOOLS\\");
        r = call(0x5A00, r);
        ASSERT_FALSE(r.carry_set());
        on_handle(0x3E00, r.ax);
        names.push_back(text_at(path_at).substr(6));
        if (i == 0) std::filesystem::remove(root + "/TOOLS/" + names[0]);
    }
    const unsigned first = std::stoul(names[0], nullptr, 16);
    EXPECT_EQ(names[1], hex(first + 1, 8));
    EXPECT_EQ(names[2], hex(first + 2, 8));
}

TEST_F(file_functions, a_stamp_set_through_the_handle_is_the_files_after_the_close) {
    const std::uint16_t handle = open("README.TXT", 2);
    cpu_regs r;
    r.bx = handle;
    r.cx = 10 << 11 | 30 << 5 | 4;            // 10:30:08
    r.dx = (1990 - 1980) << 9 | 5 << 5 | 17;  // 17 May 1990
    ASSERT_FALSE(call(0x5701, r).carry_set());
    put_text(buffer_at, "more");
    on_handle(0x4000, handle, 4);  // a write after the stamp does not change it
    r = call(0x5700, r);
    EXPECT_EQ(hex(r.cx, 4) + " " + hex(r.dx, 4), "53C4 14B1");
    on_handle(0x3E00, handle);
    struct stat status {};
    ASSERT_EQ(::stat((root + "/README.TXT").c_str(), &status), 0);
    EXPECT_EQ(t1400::dos_stamp_of(status.st_mtime).time, 0x53C4);
    EXPECT_EQ(t1400::dos_stamp_of(status.st_mtime).date, 0x14B1);
    r = call_with_path(0x3D00, "A:\\SAMPLES\\ONE.COM");
    r.bx = r.ax;
    r = call(0x5700, r);
    EXPECT_EQ(hex(r.cx, 4) + " " + hex(r.dx, 4), "6000 0E71");  // the system disk's stamp
    EXPECT_EQ(error_of(call(0x5702, r)), 1);
    r.bx = 19;
    EXPECT_EQ(error_of(call(0x5700, r)), 6);
}

TEST_F(file_functions, duplicated_handles_share_one_open_file) {
    const std::uint16_t first = open("README.TXT");
    const cpu_regs duplicate = on_handle(0x4500, first);
    ASSERT_FALSE(duplicate.carry_set());
    on_handle(0x3F00, first, 4);
    EXPECT_EQ(on_handle(0x4201, duplicate.ax, 0, 0).ax, 4);  // one position
    // 46h onto an open handle closes that one first; onto itself it changes nothing.
    const std::uint16_t other = open("TOOLS\\TOOL.EXE");
    cpu_regs r;
    r.bx = first, r.cx = other;
    ASSERT_FALSE(call(0x4600, r).carry_set());
    EXPECT_EQ(on_handle(0x4201, other, 0, 0).ax, 4);
    r.cx = first;
    ASSERT_FALSE(call(0x4600, r).carry_set());
    EXPECT_EQ(on_handle(0x3F00, first, 3).ax, 3);
    r.cx = 20;
    EXPECT_EQ(error_of(call(0x4600, r)), 6);
    EXPECT_EQ(error_of(on_handle(0x4500, 17)), 6);
}

// A: is write-protected: what DOS would write there asks INT 24h (the shell's handler asks the
// user); what DOS refuses before it writes fails with its own error and asks nothing.
TEST_F(file_functions, a_change_on_the_write_protected_disk_asks_int_24h) {
    const auto prompts = [&] {
        const std::string screen = test_support::screen_text(*m);
        std::size_t count = 0;
        for (std::size_t at = 0; (at = screen.find("Write protect error writing drive A", at)) != std::string::npos;
             ++at)
            ++count;
        return count;
    };
    cpu_test_support::script_stdin(*m, {'r', 'r', 'a'});  // retried twice, then aborted: the call fails
    EXPECT_EQ(error_of(call_with_path(0x3900, "A:\\SAMPLES\\NEW")), 5);
    EXPECT_EQ(prompts(), 3u);
    t1400::cold_boot(*m);
    t1400::add_system_file(*m, "A:\\RO.COM", {1}, 0x01);
    expect_errors({{0x3900, "A:\\RO.COM", 5},
                   {0x4100, "A:\\RO.COM", 5},
                   {0x3C00, "A:\\RO.COM", 5},
                   {0x5B00, "A:\\RO.COM", 0x50},
                   {0x3900, "A:\\NOWHERE\\NEW", 3},
                   {0x3A00, "A:\\NOWHERE", 3}});
    EXPECT_EQ(prompts(), 0u);
    for (const std::uint16_t ax : {0x3C00, 0x5B00, 0x4100, 0x4301}) {
        cpu_test_support::script_stdin(*m, {'a'});
        // DOS 3's 5Bh gives the Fail itself; DOS 2's functions give access denied.
        EXPECT_EQ(error_of(call_with_path(ax, ax == 0x3C00 || ax == 0x5B00 ? "A:\\NEW.COM" : "A:\\RO.COM")),
                  ax == 0x5B00 ? 0x53 : 5);
    }
    EXPECT_EQ(prompts(), 3u);  // all but the delete of a read-only file, refused before any write
}

}  // namespace
}  // namespace files_test
