// The launch of LOAD: which file the search finds, what the program receives (its command tail,
// its environment), and a complete load of resident and non-resident programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lapmgr/loader/launcher_fixture.h"
#include "lapmgr/loader/loader_fixture.h"
#include "samples/sample_programs.h"
#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "t1400/drives/drive.h"

namespace {

using namespace std::string_literals;

constexpr std::uint8_t read_only = 0x01;
constexpr std::uint8_t hidden_system = 0x06;

std::vector<std::uint8_t> sample_bytes(std::string_view name) {
    for (const samples::sample_program& sample : samples::sample_programs()) {
        if (sample.dos_name == name) return {sample.bytes, sample.bytes + sample.size};
    }
    ADD_FAILURE() << "no sample " << name;
    return {};
}

struct search_file {
    const char* path;  // on drive A:
    std::uint8_t attributes = read_only;
};

struct search_case {
    const char* name;
    std::vector<search_file> files;  // each a copy of the resident KEEP27.COM
    const char* current_directory;   // of drive A:, the current drive
    const char* path_variable;
    const char* typed;
    const char* loaded;  // full path of the program left resident; empty: nothing found
};

void PrintTo(const search_case& c, std::ostream* out) { *out << c.name; }

class search_test : public testing::TestWithParam<search_case> {};

TEST_P(search_test, loads_the_first_candidate_found) {
    const search_case& c = GetParam();
    auto laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;
    for (const search_file& file : c.files) {
        t1400::add_system_file(m, file.path, sample_bytes("KEEP27.COM"), file.attributes);
    }
    m.mem.write8(t1400::layout::dos_data_segment, t1400::layout::dos_current_drive, t1400::drive_a);
    t1400::drive_by_number(m, t1400::drive_a)->current_directory = c.current_directory;
    lapmgr_test::give_shell_environment(m, "PATH="s + c.path_variable + '\0');

    const auto result = test_support::run_lapmgr(m, {"LOAD_AND_INIT", c.typed});

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(lapmgr_test::upper_resident_path(m), c.loaded);
}

INSTANTIATE_TEST_SUITE_P(
    cases, search_test,
    testing::Values(
        search_case{"bare_name_before_com", {{"\\PROG.COM"}, {"\\PROG"}}, "", "", "PROG", "A:\\PROG"},
        search_case{"com_before_exe", {{"\\PROG.EXE"}, {"\\PROG.COM"}}, "", "", "prog", "A:\\PROG.COM"},
        search_case{"current_directory_before_path",
                    {{"\\BIN\\PROG.COM"}, {"\\WORK\\PROG.EXE"}},
                    "WORK",
                    "A:\\BIN",
                    "PROG",
                    "A:\\WORK\\PROG.EXE"},
        search_case{"path_in_order",
                    {{"\\TOOLS\\PROG.COM"}, {"\\BIN\\PROG.EXE"}},
                    "",
                    "A:\\NONE;\\BIN;A:\\TOOLS",
                    "PROG",
                    "A:\\BIN\\PROG.EXE"},
        search_case{"extension_only_as_typed",
                    {{"\\PROG"}, {"\\BIN\\PROG.EXE"}},
                    "",
                    "A:\\BIN",
                    "PROG.EXE",
                    "A:\\BIN\\PROG.EXE"},
        search_case{"directory_part_only",
                    {{"\\TOOLS\\PROG.EXE"}, {"\\BIN\\PROG"}},
                    "",
                    "A:\\BIN",
                    "\\TOOLS\\PROG",
                    "A:\\TOOLS\\PROG.EXE"},
        search_case{"directory_part_stops_path", {{"\\BIN\\PROG.COM"}}, "", "A:\\BIN", "\\TOOLS\\PROG", ""},
        search_case{"relative_directory_below_current",
                    {{"\\WORK\\SUB\\PROG.COM"}},
                    "WORK",
                    "",
                    "sub\\prog",
                    "A:\\WORK\\SUB\\PROG.COM"},
        search_case{
            "typed_slashes_kept", {{"\\WORK\\SUB\\PROG.COM"}}, "WORK", "", "sub/prog", "A:\\WORK\\SUB/PROG.COM"},
        search_case{"drive_alone_searches_its_current_directory_and_path",
                    {{"\\BIN\\PROG.COM"}},
                    "WORK",
                    "A:\\BIN",
                    "a:prog",
                    "A:\\BIN\\PROG.COM"},
        search_case{
            "relative_path_element", {{"\\WORK\\BIN\\PROG.COM"}}, "WORK", "BIN", "PROG", "A:\\WORK\\BIN\\PROG.COM"},
        search_case{"hidden_system_file_found", {{"\\PROG.COM", hidden_system}}, "", "", "PROG", "A:\\PROG.COM"},
        search_case{"wildcard_never_found", {{"\\PROG.COM"}}, "", "", "PRO?", ""},
        search_case{"no_file_name", {{"\\PROG.COM"}}, "", "", "A:\\", ""}),
    [](const testing::TestParamInfo<search_case>& info) { return std::string(info.param.name); });

struct tail_case {
    const char* name;
    std::vector<std::string> parameters;
    const char* echoed;  // ECHOTAIL's line: its command tail
};

void PrintTo(const tail_case& c, std::ostream* out) { *out << c.name; }

class command_tail_test : public testing::TestWithParam<tail_case> {};

TEST_P(command_tail_test, reaches_the_program_after_the_banner) {
    std::vector<std::string> words{"LOAD_AND_INIT", "A:\\SAMPLES\\ECHOTAIL.COM"};
    words.insert(words.end(), GetParam().parameters.begin(), GetParam().parameters.end());
    auto laptop = test_support::booted_laptop();

    const auto result = test_support::run_lapmgr(*laptop.machine, words);

    EXPECT_EQ(result.out, test_support::banner() + GetParam().echoed + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(cases, command_tail_test,
                         testing::Values(tail_case{"none", {}, ""}, tail_case{"two", {"A", "b"}, " A b"},
                                         tail_case{"empty_parameter_ends_it", {"A", "", "B"}, " A"},
                                         tail_case{"quoted_blank_inside_a_word", {"x y", "z"}, " x y z"}),
                         [](const testing::TestParamInfo<tail_case>& info) { return std::string(info.param.name); });

// DOS copies drive, name and extension of the two FCBs into the PSP at 5Ch and 6Ch.
TEST(file_control_blocks, hold_the_first_two_parameters_as_file_names) {
    auto laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;

    test_support::run_lapmgr(m, {"LOAD_AND_INIT", "A:\\SAMPLES\\KEEP27.COM", "c:in.txt", "out", "third"});

    const t1400::segment_t psp = lapmgr_test::upper_resident_psp(m);
    ASSERT_NE(psp, 0);
    const auto fcb_names = [&](std::uint16_t offset) {
        std::string name;
        for (std::uint16_t i = 0; i < 12; ++i) name.push_back(static_cast<char>(m.mem.read8(psp, offset + i)));
        return name;
    };
    EXPECT_EQ(fcb_names(0x5C) + fcb_names(0x6C), "\x03IN      TXT\0OUT        "s);
}

// LAPMGR's environment holds one string; the block for A:\SAMPLES\ECHOTAIL.COM adds a zero, the
// count word and the path with its zero: 27 bytes.
std::string load_with_environment_of(std::size_t block_bytes) {
    auto laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;
    const std::size_t string_bytes = block_bytes - 27;
    lapmgr_test::give_shell_environment(m, "X=" + std::string(string_bytes - 3, 'x') + '\0');
    return test_support::run_lapmgr(m, {"LOAD_AND_INIT", "A:\\SAMPLES\\ECHOTAIL.COM", "T"}).out;
}

TEST(environment_block, of_8191_bytes_is_passed) {
    EXPECT_EQ(load_with_environment_of(8191), test_support::banner() + " T\r\n");
}

TEST(environment_block, of_8192_bytes_fails_the_launch_as_a_bad_environment) {
    EXPECT_EQ(load_with_environment_of(8192),
              test_support::banner() + "LAPMGR Error : Load failure\r\n\r\nError code : A\r\n\r\n");
}

// A complete load, then the memory map that finds the program in the upper 128K.
void expect_load_and_map(const std::vector<std::vector<std::string>>& commands, const std::string& golden,
                         unsigned memory_kb = 640) {
    auto laptop = test_support::booted_laptop_with(memory_kb);
    t1400::machine& m = *laptop.machine;
    std::string seen;
    for (const std::vector<std::string>& words : commands) {
        const auto result = test_support::run_lapmgr(m, words);
        EXPECT_EQ(result.exit_code, 0);
        seen += result.out;
    }
    seen += test_support::run_lapmgr(m, {"MAP"}).out;
    test_support::expect_golden(lapmgr_test::output_and_memory(seen, m),
                                "lapmgr/loader/golden/load/" + golden + ".txt");
}

TEST(complete_load, of_a_resident_exe) {
    expect_load_and_map({{"LOAD_AND_INIT", "A:\\SAMPLES\\RESEXE.EXE", "one", "two"}}, "resident_exe");
}

TEST(complete_load, adds_a_second_resident_to_the_upper_arena) {
    expect_load_and_map({{"LOAD_AND_INIT", "A:\\SAMPLES\\GROWRES.COM"}, {"LOAD", "A:\\SAMPLES\\KEEP27.COM"}},
                        "two_residents");
}

// With less RAM the bridge stands on the last paragraph of what there is, at 7FFEh or 3FFEh,
// and the program lands in the upper 128K all the same; afterwards DOS's chain ends there again.
TEST(complete_load, on_a_laptop_with_less_memory_bridges_from_its_end) {
    for (const unsigned kilobytes : {512u, 256u}) {
        SCOPED_TRACE(kilobytes);
        expect_load_and_map({{"LOAD_AND_INIT", "A:\\SAMPLES\\GROWRES.COM"}, {"LOAD", "A:\\SAMPLES\\KEEP27.COM"}},
                            "two_residents_" + std::to_string(kilobytes) + "k", kilobytes);
    }
}

TEST(complete_load, of_a_program_that_ends_gives_its_memory_back) {
    expect_load_and_map({{"LOAD_AND_INIT", "A:\\SAMPLES\\ECHOTAIL.COM", "bye"}}, "program_that_ends");
}

}  // namespace
