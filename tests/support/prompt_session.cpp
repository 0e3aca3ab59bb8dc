#include "support/prompt_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "support/golden.h"
#include "support/held_clock.h"
#include "support/lapmgr_harness.h"
#include "t1400/machine_clock.h"
#include "t1400/session.h"
#include "t1400/temp_folder.h"
#include "terminal/key_decoder.h"

namespace test_support {

namespace {

constexpr std::chrono::local_seconds session_start =
    std::chrono::local_days{std::chrono::year{1990} / std::chrono::June / 15} + std::chrono::hours{13} +
    std::chrono::minutes{45};

// The files and folders a session starts with carry one time stamp, so that DIR shows the same every day
// and in every time zone.
void stamp(const std::string& path) {
    const std::time_t at = t1400::host_time_from_standard(session_start);
    const ::timespec times[2] = {{at, 0}, {at, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string drive_c_text(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& path : files) {
        const std::string bytes = read_file(path.string());
        text += "== " + std::filesystem::relative(path, folder).string() + " (" + std::to_string(bytes.size()) +
                " bytes)\n" + bytes + "\n";
    }
    return text;
}

}  // namespace

// The screen's rows without the blanks that end them, up to the last row that shows anything.
std::string screen_rows(const t1400::machine& m) {
    std::string rows;
    std::string pending;
    std::istringstream lines(screen_text(m));
    for (std::string row; std::getline(lines, row);) {
        row.erase(row.find_last_not_of(' ') + 1);
        pending += row + "\n";
        if (!row.empty()) rows += std::exchange(pending, "");
    }
    return rows;
}

prompt_session_run run_prompt_session(const prompt_session& session) {
    temp_folder folder;
    for (const c_file& file : session.files) {
        const std::filesystem::path path = folder / file.name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << file.bytes;
        stamp(path);
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
        if (entry.is_directory()) stamp(entry.path().string());
    auto laptop = booted_laptop();
    t1400::machine& m = *laptop.machine;
    hold_clock_showing(m, session_start);
    m.settings.drive_c = folder.path().string();
    if (session.prepare) session.prepare(m);
    std::size_t taken = 0;
    const std::string& script = session.script;
    m.host.read_key = t1400::keys_from_bytes(
        [&](int) {
            return taken < script.size() ? static_cast<unsigned char>(script[taken++]) : t1400::byte_stream_end;
        },
        false);

    prompt_session_run run;
    run.return_code = t1400::run_shell_prompt(m);
    run.output = *laptop.captured;
    run.screen = screen_rows(m);
    run.drive_c = drive_c_text(folder.path());
    const t1400::clock_reading clock = t1400::read_machine_clock(m);
    char clock_text[64];
    std::snprintf(clock_text, sizeof clock_text, "--- machine clock afterwards: %d-%02u-%02u, %lld s into the day\n",
                  int{clock.date.year()}, unsigned{clock.date.month()}, unsigned{clock.date.day()},
                  static_cast<long long>(clock.time_of_day.count()));
    run.clock = clock_text;
    return run;
}

std::string prompt_session_transcript(const prompt_session& session) {
    const prompt_session_run run = run_prompt_session(session);
    return run.output + "\n--- return code " + std::to_string(run.return_code) + ", drive C: afterwards ---\n" +
           run.drive_c + run.clock;
}

prompt_session_run expect_refused(const std::vector<c_file>& files, const std::string& command_line,
                                  const std::string& keys, const std::string& screen, const std::string& output,
                                  int exit_code) {
    prompt_session_run run = run_prompt_session({files, command_line + "\r\n" + keys, {}});
    EXPECT_EQ(run.screen, screen);
    EXPECT_EQ(run.output, "C>" + command_line + "\r\n" + output + "\r\nC>");
    EXPECT_EQ(run.return_code, exit_code);
    return run;
}

}  // namespace test_support
