// Saves that the host cuts short: a process killed at any byte of the file, a write refused.
// Each leaves the image as it was or as the save meant it, and the next run finds no leftover.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "t1400/image.h"
#include "t1400/image_files.h"
#include "t1400/machine.h"
#include "t1400/temp_folder.h"

namespace {

using test_support::names_in;

// How a child process running `work` ended: its exit code, or 128 + the signal that ended it.
int in_child(const std::function<int()>& work) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 100;
        try {
            code = work();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void limit_file_size(rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

class image_faults : public testing::Test {
protected:
    void SetUp() override {
        test_support::give_distinct_state(old_machine_);
        t1400::save_image(old_machine_, path_);
        new_machine_.standby_requests_seen = 77;
    }

    // The image holds the old machine or the new one, whole.
    void expect_old_or_new_image(const t1400::machine& new_machine, bool may_be_new) {
        t1400::machine loaded;
        ASSERT_EQ(t1400::load_image(loaded, path_), t1400::image_found::loaded);
        const bool is_new = loaded.standby_requests_seen == new_machine.standby_requests_seen;
        EXPECT_TRUE(!is_new || may_be_new);
        test_support::expect_same_state(is_new ? new_machine : old_machine_, loaded);
    }

    test_support::temp_folder folder_;
    const std::string path_ = folder_ / "machine.img";
    t1400::machine old_machine_;
    t1400::machine new_machine_;
};

// The file size limit's signal ends the process at the first write past that byte of the
// temporary file, the moment a kill could come as well: for a machine written whole, and for
// one resumed from the image, whose save copies the old file and writes the pages it changed.
TEST_F(image_faults, a_save_killed_at_any_byte_keeps_the_old_image_and_the_next_run_clears_up) {
    t1400::machine resumed;
    ASSERT_EQ(t1400::load_image(resumed, path_), t1400::image_found::loaded);
    resumed.standby_requests_seen = 78;
    resumed.mem.write8(0x80000, 0x12);
    const std::size_t image_size = t1400::image_file_size;
    for (const t1400::machine* new_machine : {&new_machine_, &resumed}) {
        for (const std::size_t byte :
             {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097},
              std::size_t{0x80000}, std::size_t{0x81000}, image_size - 4, image_size - 1}) {
            SCOPED_TRACE(byte);
            const std::size_t files_before = names_in(folder_.path()).size();
            const int ending = in_child([&] {
                limit_file_size(byte);
                t1400::save_image(*new_machine, path_);
                return 0;
            });
            EXPECT_EQ(ending, 128 + SIGXFSZ);
            expect_old_or_new_image(*new_machine, false);
            EXPECT_EQ(names_in(folder_.path()).size(), files_before + 1);  // the killed save's temporary
            const t1400::image_session next_run(path_);
            EXPECT_EQ(names_in(folder_.path()), (std::set<std::string>{"machine.img", "machine.img.lock"}));
        }
    }
}

// As the runs do: the signal ignored, the write fails as it does on a full disk.
TEST_F(image_faults, a_save_past_the_file_size_limit_says_so_and_keeps_the_old_image) {
    const int ending = in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        limit_file_size(100'000);
        try {
            t1400::save_image(new_machine_, path_);
        } catch (const t1400::image_error& error) {
            const std::string expected =
                "t1400: cannot write machine image " + path_ + ": File too large; any image there was left as it is";
            return error.what() == expected ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(ending, 0);
    expect_old_or_new_image(new_machine_, false);
    EXPECT_EQ(names_in(folder_.path()), std::set<std::string>{"machine.img"});
}

}  // namespace
