#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace test_support {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

namespace {

std::filesystem::path golden_path(const std::string& relative_path) {
    return std::filesystem::path(TEST_SOURCE_DIR) / relative_path;
}

}  // namespace

void expect_golden(const std::string& actual, const std::string& relative_path) {
    const std::filesystem::path path = golden_path(relative_path);
    const char* update = std::getenv("UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path << " (UPDATE_GOLDEN=1 writes it)";
    EXPECT_EQ(read_file(path.string()), actual) << "output differs from " << path;
}

std::string read_golden(const std::string& relative_path) {
    const std::filesystem::path path = golden_path(relative_path);
    if (!std::filesystem::exists(path)) ADD_FAILURE() << "missing golden file " << path;
    return read_file(path.string());
}

}  // namespace test_support
