#include <gtest/gtest.h>

#include "lapmgr/arena/arena_fixture.h"
#include "support/golden.h"
#include "support/lapmgr_harness.h"

namespace {

TEST(vector_listing, of_the_booted_laptop) {
    auto laptop = test_support::booted_laptop();
    const auto result = test_support::run_lapmgr(*laptop.machine, {"INT_TABLE"});
    EXPECT_EQ(result.exit_code, 0);
    test_support::expect_golden(result.out, "lapmgr/arena/golden/int_table.txt");
}

// Segment and offset are the vector's own, in hexadecimal without leading zeros; FFh is left out.
TEST(vector_listing, shows_vectors_as_they_stand) {
    auto laptop = test_support::booted_laptop();
    lapmgr_test::set_vector(laptop.machine->mem, 0x00, 0x0070, 0x001A);
    lapmgr_test::set_vector(laptop.machine->mem, 0xFE, 0xFFFF, 0xFFFF);
    lapmgr_test::set_vector(laptop.machine->mem, 0xFF, 0xDC01, 0x0100);
    const auto result = test_support::run_lapmgr(*laptop.machine, {"INT_TABLE"});
    EXPECT_NE(result.out.find("\r\n       0       70       1A\r\n       1 "), std::string::npos);
    EXPECT_TRUE(result.out.ends_with("\r\n     254     FFFF     FFFF\r\n"));
}

}  // namespace
