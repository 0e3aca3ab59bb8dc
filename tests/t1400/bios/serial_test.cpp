// INT 14h on COM1: with the T1400_AUX file the modem lines are up and bytes sent land in it;
// without, every send times out. Nothing is ever received, and COM2 is not there.
#include "t1400/bios/serial.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/golden.h"
#include "t1400/machine.h"
#include "t1400/temp_folder.h"

namespace {

using namespace t1400;

cpu_regs int14(machine& m, std::uint16_t ax, std::uint16_t dx = 0) {
    cpu_regs regs;
    regs.ax = ax;
    regs.dx = dx;
    bios_int14(m, regs);
    return regs;
}

TEST(serial, sends_to_the_aux_file_and_reports_its_lines) {
    const test_support::temp_folder folder;
    machine m;
    m.settings.aux_file = folder / "AUX.OUT";
    EXPECT_EQ(int14(m, 0x00E3).ax, 0x6030);
    EXPECT_EQ(int14(m, 0x0141).ax, 0x6041);
    EXPECT_EQ(int14(m, 0x0142).ax, 0x6042);
    EXPECT_EQ(int14(m, 0x0300).ax, 0x6030);
    EXPECT_EQ(int14(m, 0x0200).ah(), 0x80);
    EXPECT_EQ(test_support::read_file(folder / "AUX.OUT"), "AB");
}

TEST(serial, without_the_file_a_send_times_out_and_another_port_is_not_there) {
    machine m;
    EXPECT_EQ(int14(m, 0x0300).ax, 0x6000);
    EXPECT_EQ(int14(m, 0x0141).ax, 0xE041);
    EXPECT_EQ(int14(m, 0x0141, 1).ax, 0x0141);
    EXPECT_EQ(int14(m, 0x0300, 1).ax, 0x0300);
}

}  // namespace
