// Whole outputs compared with golden files kept beside the tests that read them.
// UPDATE_GOLDEN=1 rewrites the files instead; a normal run never does.
#pragma once

#include <string>

namespace test_support {

// `relative_path` is relative to the tests folder, e.g. "lapmgr/shell/golden/usage.txt".
void expect_golden(const std::string& actual, const std::string& relative_path);

// A golden file's bytes, for an expectation built from it (the banner before a command's output).
std::string read_golden(const std::string& relative_path);

std::string read_file(const std::string& path);

}  // namespace test_support
