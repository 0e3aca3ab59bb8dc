// user.DOSATTRIB values as Samba writes them, and the value we write back.
#include "t1400/drives/dos_attrib.h"

#include <gtest/gtest.h>

#include <fstream>

#include "t1400/temp_folder.h"

namespace t1400 {
namespace {

struct value_case {
    std::string value;
    std::optional<std::uint8_t> attributes;
};

class dosattrib_value : public ::testing::TestWithParam<value_case> {};

TEST_P(dosattrib_value, gives_the_attribute_byte) {
    EXPECT_EQ(parse_dosattrib(GetParam().value), GetParam().attributes);
}

// A binary record of Samba 4: the hex text with its zero byte, then version 4 and the info.
constexpr char samba4_bytes[] = "0x21\0\x04\x00\x04\x00\x00\x00\x21\x00\x00\x00";
const std::string samba4_record(samba4_bytes, sizeof samba4_bytes - 1);

INSTANTIATE_TEST_SUITE_P(forms, dosattrib_value,
                         ::testing::Values(value_case{"0x22", 0x22},
                                           value_case{std::string("0x6\0", 4),
                                                      0x06},  // with the zero byte some writers add
                                           value_case{"0X2F", 0x2F},
                                           value_case{"0x2020", 0x20},  // bits above the DOS byte (0x2000: not indexed)
                                           value_case{samba4_record, 0x21}, value_case{"0x", std::nullopt},
                                           value_case{"22", std::nullopt}, value_case{"", std::nullopt}));

TEST(dosattrib, is_written_as_samba_writes_its_text_form_and_read_back) {
    EXPECT_EQ(dosattrib_text(0x22), "0x22");
    EXPECT_EQ(dosattrib_text(0x02), "0x2");
    test_support::temp_folder folder;
    std::ofstream(folder / "FILE.TXT") << "x";
    if (!write_dosattrib(folder / "FILE.TXT", 0x27))
        GTEST_SKIP() << "the temporary folder's filesystem refuses user extended attributes";
    EXPECT_EQ(read_dosattrib(folder / "FILE.TXT"), 0x27);
    EXPECT_EQ(read_dosattrib(folder / "NONE.TXT"), std::nullopt);
}

}  // namespace
}  // namespace t1400
