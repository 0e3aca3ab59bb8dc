// AUX and PRN: a program's output to them every way DOS offers (PORTS.COM), dropped without a
// host file, appended to the files the settings name, and a file that cannot be opened or
// written answered through INT 24h as a character device's error, at the keyboard.
#include "t1400/dos/port_devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/fixture_programs.h"
#include "support/golden.h"
#include "support/lapmgr_harness.h"
#include "t1400/cpu/cpu.h"
#include "t1400/cpu/guest_fixture.h"
#include "t1400/dos/critical_error.h"
#include "t1400/drives/drive.h"
#include "t1400/layout.h"
#include "t1400/machine.h"
#include "t1400/session.h"
#include "t1400/temp_folder.h"

namespace {

struct port_case {
    const char* name;  // the golden file is port_devices_<name>.txt
    const char* aux;   // the host files, in the test's folder unless absolute; "" for none
    const char* prn;
    std::string keys;  // answers to INT 24h
};

void PrintTo(const port_case& c, std::ostream* out) { *out << c.name; }

const port_case port_cases[] = {
    {"dropped", "", "", ""},
    {"appended_to_host_files", "aux.txt", "printed.txt", ""},
    {"write_fault_ignored", "", "/dev/full", "iiii"},
    {"write_fault_failed", "", "/dev/full", "ffff"},
    {"write_fault_retried_then_aborted", "", "/dev/full", "ra"},
    {"not_ready_aborted", "gone/aux.txt", "", "a"},
};

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(none)\n";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ports : public testing::TestWithParam<port_case> {};

TEST_P(ports, take_the_output) {
    const port_case& c = GetParam();
    test_support::temp_folder folder;
    std::ofstream(folder / "printed.txt", std::ios::binary) << "before\r\n";
    const auto host_file = [&](const char* name) {
        return std::string(name).empty() || name[0] == '/' ? std::string(name) : folder / name;
    };
    test_support::test_laptop laptop = test_support::booted_laptop();
    t1400::machine& m = *laptop.machine;
    m.settings.aux_file = host_file(c.aux);
    m.settings.prn_file = host_file(c.prn);
    const auto& programs = fixtures::fixture_programs();
    const auto ports = std::find_if(programs.begin(), programs.end(), [](const fixtures::fixture_program& p) {
        return std::string(p.dos_name) == "PORTS.COM";
    });
    ASSERT_NE(ports, programs.end());
    t1400::add_system_file(m, "\\PORTS.COM", std::vector<std::uint8_t>(ports->bytes, ports->bytes + ports->size), 0x01);
    cpu_test_support::script_stdin(m, std::vector<int>(c.keys.begin(), c.keys.end()));
    const auto run = t1400::run_from_shell(m, "A:\\PORTS.COM", "");
    const std::string code = run.ok() ? std::to_string(*run) : "refused";
    std::string screen = test_support::screen_text(m);
    screen = screen.substr(0, screen.find_last_not_of(" \n") + 1);
    test_support::expect_golden(
        *laptop.captured + "return code " + code + "\n-- AUX's file\n" +
            (c.aux[0] == '\0' || c.aux[0] == '/' ? "" : file_text(m.settings.aux_file)) + "-- PRN's file\n" +
            (c.prn[0] == '\0' || c.prn[0] == '/' ? "" : file_text(m.settings.prn_file)) + "-- screen\n" + screen + "\n",
        "t1400/dos/golden/port_devices_" + std::string(c.name) + ".txt");
}

INSTANTIATE_TEST_SUITE_P(port_devices, ports, testing::ValuesIn(port_cases),
                         [](const testing::TestParamInfo<port_case>& info) { return std::string(info.param.name); });

// A critical error handler of a fixture's, answering Ignore and keeping what it was given, with
// PRN's host file one whose writes fail.
void answer_ignore_with_prn_failing(t1400::machine& m) {
    using namespace cpu_test_support;
    t1400::cpu_regs start = load_fixture(m, "critical_handler");
    t1400::cpu_run_program(m, start);
    t1400::set_interrupts_enabled(m, true);
    m.mem.write8(fixture_segment, 0x102, 0);  // Ignore
    m.settings.prn_file = "/dev/full";
}

// A write fault of PRN as INT 24h sees it: AH bit 7 (no disk) with writing and every answer
// allowed, DI the device's code, BP:SI PRN's header with the character device bit and its name;
// Ignore takes the bytes as written, and 59h names the write fault.
TEST(port_devices, a_write_fault_reaches_int24h_as_a_character_devices_error) {
    using namespace cpu_test_support;
    booted_machine m;
    answer_ignore_with_prn_failing(*m);
    const auto written = t1400::write_to_port(*m, host_call(0x4000), t1400::port_device::printer, 0x500, 3);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, 3);
    EXPECT_EQ(fixture_word(*m, 0x104) >> 8, 0xB9);
    EXPECT_EQ(fixture_word(*m, 0x106), t1400::device_error::write_fault);
    EXPECT_EQ(fixture_word(*m, 0x108), t1400::layout::dos_data_segment);
    EXPECT_EQ(fixture_word(*m, 0x10A), t1400::layout::dos_prn_device);
    const t1400::linear_t header = t1400::to_linear(t1400::layout::dos_data_segment, t1400::layout::dos_prn_device);
    EXPECT_EQ(m->mem.read16(header + 4), 0x8000);
    std::string name;
    for (t1400::linear_t i = 0; i < 8; ++i) name += static_cast<char>(m->mem.read8(header + 10 + i));
    EXPECT_EQ(name, "PRN     ");
    t1400::cpu_regs error = host_call(0x5900);
    t1400::raise_interrupt(*m, 0x21, error);
    EXPECT_EQ(error.ax, 0x1D);  // write fault, as 59h names it
}

// The character functions that write to standard output, sent to PRN, and 05h itself: the
// handler finds the call's registers below the INT 21h frame, AX nearest, as for any call.
TEST(port_devices, a_write_fault_of_a_character_function_has_the_calls_registers_on_the_stack) {
    using namespace cpu_test_support;
    for (const std::uint16_t ax : {0x0241, 0x0541, 0x0641, 0x0900}) {
        SCOPED_TRACE(ax);
        booted_machine m;
        answer_ignore_with_prn_failing(*m);
        const t1400::linear_t text = t1400::to_linear(host_stack_segment, 0);
        const std::string bytes("PRN\0A$", 6);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            m->mem.write8(text + static_cast<t1400::linear_t>(i), static_cast<std::uint8_t>(bytes[i]));
        t1400::cpu_regs open = host_call(0x3D01);
        open.ds = host_stack_segment;
        t1400::raise_interrupt(*m, 0x21, open);
        ASSERT_FALSE(open.carry_set());
        t1400::cpu_regs redirect = host_call(0x4600);
        redirect.bx = open.ax;
        redirect.cx = 1;
        t1400::raise_interrupt(*m, 0x21, redirect);
        t1400::cpu_regs call = host_call(ax);
        call.bx = 0x1111;
        call.cx = 0x2222;
        const std::uint16_t dx = ax == 0x0900 ? 4 : 0x0041;  // the "A$" of 09h, the 'A' of the others
        call.dx = dx;
        call.ds = host_stack_segment;
        t1400::raise_interrupt(*m, 0x21, call);
        EXPECT_EQ(fixture_word(*m, 0x12A), 1);  // one call of the handler
        const t1400::offset_t frame = 0x10E;
        EXPECT_EQ(fixture_word(*m, frame + 6), ax);
        EXPECT_EQ(fixture_word(*m, frame + 8), 0x1111);
        EXPECT_EQ(fixture_word(*m, frame + 10), 0x2222);
        EXPECT_EQ(fixture_word(*m, frame + 12), dx);
        EXPECT_EQ(fixture_word(*m, frame + 20), host_stack_segment);  // DS
    }
}

}  // namespace
