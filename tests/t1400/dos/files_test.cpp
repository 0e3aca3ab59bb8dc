// Drives A: and C: through INT 21h: find first/next on a host folder, paths that try to leave
// it, files through handles, current directories, and the read-only system drive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "support/golden.h"
#include "t1400/dos/files_fixture.h"
#include "t1400/drives/drive.h"
#include "t1400/machine_clock.h"

namespace files_test {
namespace {

using t1400::cpu_regs;

void write_host_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// 17 May 1990, 10:30:00 on the machine's wall clock: DOS date 14B1h, time 53C0h.
std::time_t fixed_time() {
    using namespace std::chrono;
    return t1400::host_time_from_standard(local_days{1990y / May / 17} + 10h + 30min);
}

void set_time(const std::string& path) {
    const timespec times[2] = {{fixed_time(), 0}, {fixed_time(), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool set_dosattrib(const std::string& path, const std::string& value) {
    return ::setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) == 0;
}

std::string hex(unsigned value, int digits = 2) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// A folder with names DOS can and cannot see, a subdirectory, and ways out of the folder.
class folder_on_c : public ::testing::Test, public laptop_with_folder {
protected:
    void SetUp() override {
        write_host_file(outside / "secret.txt", "outside");
        std::filesystem::create_directory(outside / "elsewhere");
        write_host_file(outside / "elsewhere/SECRET.TXT", "outside");
        for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{{"readme.txt", "12345"},
                                                                                          {"Readme.txt", "1"},
                                                                                          {"Prog.com", "xyz"},
                                                                                          {"PROG", "ab"},
                                                                                          {"LONGNAME.TEXT", ""},
                                                                                          {"verylongname.txt", ""},
                                                                                          {"a b.txt", ""},
                                                                                          {".profile", ""},
                                                                                          {"hidden.sys", "h"},
                                                                                          {"SYSTEM.BIN", "s"},
                                                                                          {"ro.txt", "r"},
                                                                                          {"TOOLS/TOOL.EXE", "tool"}}) {
            std::filesystem::create_directories(std::filesystem::path(root + "/" + name).parent_path());
            write_host_file(root + "/" + name, bytes);
            set_time(root + "/" + name);
        }
        ::chmod((root + "/ro.txt").c_str(), 0444);
        std::filesystem::create_symlink(outside / "secret.txt", root + "/link.txt");
        std::filesystem::create_directory_symlink(outside / "elsewhere", root + "/out");
        xattrs = set_dosattrib(root + "/hidden.sys", "0x22") && set_dosattrib(root + "/SYSTEM.BIN", "0x4");
        set_time(root + "/TOOLS");
        set_time(root);
        cpu_regs r;
        r.dx = t1400::drive_c;
        call(0x0E00, r);
        r.ds = scratch;
        r.dx = dta_at;
        call(0x1A00, r);
    }

    bool xattrs = false;
};

TEST_F(folder_on_c, find_shows_valid_names_with_the_wildcard_and_attribute_rules) {
    if (!xattrs) GTEST_SKIP() << "the temporary folder's filesystem refuses user extended attributes";
    std::string listing;
    for (const auto& [spec, attributes] : std::vector<std::pair<std::string, std::uint16_t>>{
             {"C:\\*.*", 0x00},     // plain files only; read-only and archive always count
             {"*.*", 0x16},         // hidden, system, directories as well
             {"*.*", 0x21},         // read-only and archive in the mask change nothing
             {"*", 0x10},           // no extension only
             {"readme.txt", 0x00},  // any case; of two host names one DOS name, the first
             {"?????.*", 0x10},     // '?' matches the blank padding too
             {"PR*X.C*", 0x00},     // characters after '*' in a field are dropped
             {"hidden.sys", 0x00},  // a hidden file needs the hidden bit
             {"hidden.sys", 0x02},
             {"TOOLS\\*.*", 0x10},  // "." and ".." with directories
             {"tools/../TOOLS/t*.exe", 0x00},
             {"*.*", 0x08},            // volume labels only: there are none
             {"LONGNAME.TEXT", 0x16},  // cut to LONGNAME.TEX, which no host name gives
             {"NUL", 0x00},            // a device, in any directory
             {"NOWHERE\\*.*", 0x00},
             {"D:*.*", 0x00},  // a drive the laptop has not
         })
        listing += find_all(spec, attributes);
    test_support::expect_golden(listing, "t1400/dos/golden/find_on_c.txt");
}

// A device is found in any directory that exists, and in \DEV, which needs none; behind a
// directory that does not exist it is not there (IF EXIST C:\NODIR\NUL is false).
TEST_F(folder_on_c, a_device_is_found_behind_a_directory_only_where_the_directory_exists) {
    const std::pair<std::string, std::uint16_t> cases[] = {
        {"C:\\NUL", 0},
        {"C:\\TOOLS\\NUL", 0},
        {"tools\\con", 0},
        {"C:\\DEV\\NUL", 0},
        {"C:\\NODIR\\NUL", 3},
        {"nodir\\con", 3},
        {"C:\\TOOLS\\NODIR\\NUL.TXT", 3},
        {"A:\\NODIR\\NUL", 3},
        {"C:\\README.TXT\\NUL", 3},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(error_of(call_with_path(0x4E00, path)), error);
        const cpu_regs opened = call_with_path(0x3D00, path);
        EXPECT_EQ(error_of(opened), error);
        if (!opened.carry_set()) on_handle(0x3E00, opened.ax);
    }
}

TEST_F(folder_on_c, find_reports_the_host_time_as_dos_time) {
    ASSERT_EQ(error_of(call_with_path(0x4E00, "README.TXT")), 0);
    EXPECT_EQ(m->mem.read16(scratch, dta_at + 0x18), 0x14B1);
    EXPECT_EQ(m->mem.read16(scratch, dta_at + 0x16), 0x53C0);
}

TEST_F(folder_on_c, find_next_needs_nothing_but_the_dta) {
    constexpr t1400::offset_t other_dta = 0x0300;
    ASSERT_EQ(error_of(call_with_path(0x4E00, "*.TXT")), 0);
    const std::string first = text_at(dta_at + 0x1E);
    cpu_regs r;
    r.ds = scratch;
    r.dx = other_dta;
    call(0x1A00, r);
    ASSERT_EQ(error_of(call_with_path(0x4E00, "TOOLS\\*.EXE")), 0);
    r.dx = dta_at;
    call(0x1A00, r);
    ASSERT_EQ(error_of(call(0x4F00)), 0);
    EXPECT_EQ(first + " " + text_at(dta_at + 0x1E), "README.TXT RO.TXT");
}

TEST_F(folder_on_c, a_search_that_deletes_what_it_finds_finds_everything) {
    std::string deleted;
    for (cpu_regs r = call_with_path(0x4E00, "*.*"); !r.carry_set(); r = call(0x4F00)) {
        const std::string name = text_at(dta_at + 0x1E);
        put_text(second_path_at, name);
        cpu_regs del;
        del.ds = scratch, del.dx = second_path_at;
        deleted += name + (error_of(call(0x4100, del)) == 0 ? " " : "(kept) ");
        if (name == "PROG") call_with_path(0x3C00, "LATE.TXT");  // made during the search: found at its end
    }
    EXPECT_EQ(deleted, "PROG PROG.COM README.TXT RO.TXT(kept) LATE.TXT ");
}

// Directories made and renamed take new places at the listing's end, as DOS's new slots come
// after those it has searched: the search finds nothing twice.
TEST_F(folder_on_c, a_search_goes_on_past_directories_made_and_renamed_meanwhile) {
    std::string found;
    cpu_regs directories_too;
    directories_too.cx = 0x10;
    for (cpu_regs r = call_with_path(0x4E00, "*.*", directories_too); !r.carry_set(); r = call(0x4F00)) {
        const std::string name = text_at(dta_at + 0x1E);
        found += name + " ";
        if (name == "PROG") found += "(made " + std::to_string(error_of(call_with_path(0x3900, "AAA"))) + ") ";
        if (name == "README.TXT") {
            put_text(second_path_at, "UTILS");
            cpu_regs rename;
            rename.es = scratch, rename.di = second_path_at;
            found += "(renamed " + std::to_string(error_of(call_with_path(0x5600, "TOOLS", rename))) + ") ";
        }
    }
    EXPECT_EQ(found, "PROG (made 0) PROG.COM README.TXT (renamed 0) RO.TXT AAA UTILS ");
}

TEST_F(folder_on_c, paths_never_leave_the_folder) {
    const std::string absolute_host_path = (outside / "secret.txt");
    for (const auto& [path, error] :
         std::vector<std::pair<std::string, std::uint16_t>>{{"..\\secret.txt", 3},
                                                            {"C:\\..\\SECRET.TXT", 3},
                                                            {"TOOLS\\..\\..\\SECRET.TXT", 3},
                                                            {"link.txt", 2},
                                                            {"out\\secret.txt", 3},
                                                            {"C:/etc/passwd", 3},
                                                            {absolute_host_path, 3},
                                                            {"C:" + absolute_host_path, 3}}) {
        EXPECT_EQ(error_of(call_with_path(0x3D00, path)), error) << path;
        EXPECT_EQ(error_of(call_with_path(0x3B00, path)), 3) << path;
    }
    expect_errors({{0x3B00, "..", 3},
                   {0x3B00, "OUT", 3},
                   {0x4E00, "LINK.TXT", 0x12},
                   {0x4E00, "OUT\\*.*", 3},
                   {0x4E00, "..\\*.*", 3},
                   {0x4300, "LINK.TXT", 2}});
}

TEST_F(folder_on_c, creating_or_deleting_never_reaches_through_a_symlink) {
    std::filesystem::create_symlink(outside / "secret.txt", root + "/EXIT.TXT");
    expect_errors(
        {{0x3C00, "EXIT.TXT", 5}, {0x4100, "EXIT.TXT", 2}, {0x3C00, "OUT\\SECRET.TXT", 3}, {0x4301, "EXIT.TXT", 2}});
    // The symlink link.txt is no part of the drive: LINK.TXT is made beside it.
    cpu_regs r = call_with_path(0x3C00, "LINK.TXT");
    ASSERT_EQ(error_of(r), 0);
    put_text(buffer_at, "inside");
    EXPECT_EQ(on_handle(0x4000, r.ax, 6).ax, 6);
    EXPECT_EQ(test_support::read_file(root + "/LINK.TXT"), "inside");
    EXPECT_EQ(test_support::read_file(outside / "secret.txt"), "outside");
    EXPECT_TRUE(std::filesystem::is_symlink(root + "/link.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(root + "/EXIT.TXT"));
}

TEST_F(folder_on_c, a_created_file_is_written_read_back_and_sought) {
    cpu_regs r = call_with_path(0x3C00, "tools\\new.dat");
    ASSERT_EQ(error_of(r), 0);
    const std::uint16_t handle = r.ax;
    put_text(buffer_at, "HELLO, DISK");
    EXPECT_EQ(on_handle(0x4000, handle, 11).ax, 11);
    r = on_handle(0x4200, handle, 0, 7);
    EXPECT_EQ(r.dx << 16 | r.ax, 7);
    r = on_handle(0x4202, handle, 0xFFFF, 0xFFFC);  // four bytes back from the end
    EXPECT_EQ(r.dx << 16 | r.ax, 7);
    EXPECT_EQ(on_handle(0x3F00, handle, 100).ax, 4);
    EXPECT_EQ(m->mem.read16(scratch, buffer_at), 'D' | 'I' << 8);
    EXPECT_EQ(error_of(on_handle(0x3E00, handle)), 0);
    EXPECT_EQ(error_of(on_handle(0x3F00, handle, 1)), 6);
    EXPECT_EQ(test_support::read_file(root + "/TOOLS/NEW.DAT"), "HELLO, DISK");
}

TEST_F(folder_on_c, opening_honours_the_access_mode_and_read_only) {
    expect_errors({{0x3D01, "RO.TXT", 5},
                   {0x3D02, "RO.TXT", 5},
                   {0x3D00, "RO.TXT", 0},
                   {0x3D03, "PROG", 0x0C},
                   {0x3D00, "TOOLS", 5},
                   {0x3D00, "*.TXT", 2},
                   {0x3D00, "NONE.TXT", 2},
                   {0x3C00, "RO.TXT", 5},
                   {0x4100, "RO.TXT", 5},
                   {0x4100, "TOOLS", 5},
                   {0x3C00, "NEW*.TXT", 3}});
    const std::uint16_t handle = call_with_path(0x3D00, "PROG").ax;
    EXPECT_EQ(error_of(on_handle(0x4000, handle, 1)), 5);
}

TEST_F(folder_on_c, attributes_are_kept_in_the_permission_and_dosattrib) {
    if (!xattrs) GTEST_SKIP() << "the temporary folder's filesystem refuses user extended attributes";
    cpu_regs r;
    r.cx = 0x03;  // read-only, hidden
    ASSERT_EQ(error_of(call_with_path(0x4301, "PROG", r)), 0);
    EXPECT_EQ(call_with_path(0x4300, "PROG").cx, 0x03);
    EXPECT_EQ(error_of(call_with_path(0x4E00, "PROG")), 0x12);
    char value[32] = {};
    ASSERT_GT(::getxattr((root + "/PROG").c_str(), "user.DOSATTRIB", value, sizeof value - 1), 0);
    EXPECT_STREQ(value, "0x3");
    EXPECT_EQ(std::filesystem::status(root + "/PROG").permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    r.cx = 0x00;
    ASSERT_EQ(error_of(call_with_path(0x4301, "PROG", r)), 0);
    EXPECT_EQ(call_with_path(0x4300, "PROG").cx, 0x00);
    r.cx = 0x10;
    EXPECT_EQ(error_of(call_with_path(0x4301, "PROG", r)), 5);
    EXPECT_EQ(call_with_path(0x4300, "TOOLS").cx, 0x10);
}

TEST_F(folder_on_c, current_directories_belong_to_their_drives) {
    const auto current_directory = [&](std::uint8_t drive) {
        cpu_regs r;
        r.dx = drive;
        r.ds = scratch;
        r.si = buffer_at;
        r = call(0x4700, r);
        return r.carry_set() ? "error " + hex(r.ax) : hex(r.ax, 4) + " [" + text_at(buffer_at) + "]";
    };
    cpu_regs r;
    r.dx = t1400::drive_c;
    EXPECT_EQ(call(0x0E00, r).al(), 5);
    EXPECT_EQ(call(0x1900).al(), t1400::drive_c);
    EXPECT_EQ(current_directory(0), "0100 []");
    ASSERT_EQ(error_of(call_with_path(0x3B00, "tools")), 0);
    EXPECT_EQ(current_directory(0) + " " + current_directory(3) + " " + current_directory(1),
              "0100 [TOOLS] 0100 [TOOLS] 0100 []");
    EXPECT_EQ(error_of(call_with_path(0x3D00, "TOOL.EXE")), 0);
    EXPECT_EQ(error_of(call_with_path(0x3B00, "C:..")), 0);
    EXPECT_EQ(current_directory(3), "0100 []");
    EXPECT_EQ(current_directory(2), "0100 []");  // B:'s, which needs no disk
    EXPECT_EQ(current_directory(4), "error 0F");
    r.dx = 3;  // D: does not exist; the current drive stays
    EXPECT_EQ(call(0x0E00, r).al(), 5);
    EXPECT_EQ(call(0x1900).al(), t1400::drive_c);
}

class system_drive : public ::testing::Test, public laptop_with_folder {
protected:
    void SetUp() override {
        t1400::add_system_file(*m, "\\HELLO.COM", {0xB4, 0x4C, 0xCD, 0x21}, 0x01);
        t1400::add_system_file(*m, "A:\\SAMPLES\\ONE.COM", {1}, 0x00);
        t1400::add_system_file(*m, "\\SAMPLES\\TWO.EXE", {2, 2}, 0x06);
    }
};

TEST_F(system_drive, lists_its_files_and_the_directories_they_imply) {
    EXPECT_EQ(find_all("A:\\SAMPLES\\*.*", 0x16) + find_all("A:*.*", 0x10) + find_all("A:\\SAMPLES\\*.*", 0x00),
              "A:\\SAMPLES\\*.* /16: . 10 0 .. 10 0 ONE.COM 00 1 TWO.EXE 06 2 -> 12\n"
              "A:*.* /10: HELLO.COM 01 4 SAMPLES 10 0 -> 12\n"
              "A:\\SAMPLES\\*.* /00: ONE.COM 00 1 -> 12\n");
}

// A file of A: opens for writing unless its attribute forbids it; nothing is written there (a
// write meets the write protection: critical_error_test).
TEST_F(system_drive, is_read_only) {
    expect_errors({{0x3D01, "A:\\HELLO.COM", 5},
                   {0x3D02, "A:\\SAMPLES\\ONE.COM", 0},
                   {0x3D00, "A:\\SAMPLES", 5},
                   {0x3C00, "A:\\NEW.TXT", 5},
                   {0x3C00, "A:\\NOWHERE\\NEW.TXT", 3},
                   {0x4100, "A:\\HELLO.COM", 5},
                   {0x4100, "A:\\NONE.COM", 2}});
    cpu_regs r;
    r.cx = 0;
    EXPECT_EQ(error_of(call_with_path(0x4301, "A:\\HELLO.COM", r)), 5);
    EXPECT_EQ(call_with_path(0x4300, "A:\\SAMPLES\\TWO.EXE").cx, 0x06);
}

TEST_F(system_drive, files_read_as_they_were_added) {
    const cpu_regs r = call_with_path(0x3D00, "a:/hello.com");
    ASSERT_EQ(error_of(r), 0);
    ASSERT_EQ(on_handle(0x3F00, r.ax, 10).ax, 4);
    EXPECT_EQ(m->mem.read16(scratch, buffer_at), 0x4CB4);
    EXPECT_EQ(m->mem.read16(scratch, buffer_at + 2), 0x21CD);
    EXPECT_EQ(on_handle(0x3F00, r.ax, 10).ax, 0);
    EXPECT_EQ(on_handle(0x4400, r.ax).dx, 0x0040);  // drive A:, not written
}

}  // namespace
}  // namespace files_test
