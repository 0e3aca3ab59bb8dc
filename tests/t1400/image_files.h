// Machines with a state of their own, and the files their images leave, for the image's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "t1400/machine.h"

namespace test_support {

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every byte of memory, ROM and empty regions included, differs from its neighbours'.
inline void give_distinct_state(t1400::machine& m) {
    auto memory = m.mem.raw();
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
    m.backlight_port = 0x06;
    m.interrupts_enabled = false;
    m.clock_offset_seconds = -1'234'567'890;
    m.standby_requests_seen = 3;
    m.kept = {{"T1400_FILES", "20"}, {"T1400_DRIVE_C", "/home/user/dos"}};
    m.mem.set_conventional_end(t1400::conventional_end_of(256));
}

inline void expect_same_state(const t1400::machine& expected, const t1400::machine& actual) {
    EXPECT_TRUE(std::ranges::equal(expected.mem.raw(), actual.mem.raw()));
    EXPECT_EQ(expected.backlight_port, actual.backlight_port);
    EXPECT_EQ(expected.interrupts_enabled, actual.interrupts_enabled);
    EXPECT_EQ(expected.clock_offset_seconds, actual.clock_offset_seconds);
    EXPECT_EQ(expected.standby_requests_seen, actual.standby_requests_seen);
    EXPECT_EQ(expected.kept, actual.kept);
    EXPECT_EQ(expected.mem.conventional_end(), actual.mem.conventional_end());
}

inline std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

inline std::string with_folder_shown_as_tmp(std::string line, const std::string& folder) {
    for (std::size_t at; (at = line.find(folder)) != std::string::npos;) line.replace(at, folder.size(), "TMP");
    return line;
}

}  // namespace test_support
