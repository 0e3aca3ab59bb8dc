// A host command run on a pseudo-terminal whose screen is kept by a terminal emulator library
// (libvterm), as a user's terminal would show it: keys in, the grid of cells out.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct VTerm;

namespace test_support {

class pseudo_terminal {
public:
    // Runs `argv` with `environment` (NAME=VALUE) added to the test's own, TERM=xterm.
    pseudo_terminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                    unsigned rows = 25, unsigned columns = 80);
    ~pseudo_terminal();
    pseudo_terminal(const pseudo_terminal&) = delete;
    pseudo_terminal& operator=(const pseudo_terminal&) = delete;

    void type(const std::string& bytes);
    // The window takes the new size, as a user's resize does: the program gets SIGWINCH.
    void resize(unsigned rows, unsigned columns);

    // The screen: each row's cells as UTF-8, blanks kept, followed by "\n".
    std::string grid() const;
    std::string row(unsigned row) const;
    // Where the terminal's cursor stands, as "row,column" from 0,0.
    std::string cursor() const;

    // Takes the program's output until `shown` holds for the grid (true) or `limit` passed.
    bool wait_for(const std::function<bool(const std::string& grid)>& shown,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool wait_for_text(const std::string& text) {
        return wait_for([&](const std::string& g) { return g.find(text) != std::string::npos; });
    }
    // Takes the output for `time`, whatever comes.
    void watch(std::chrono::milliseconds time);
    // Takes the output until the program ends: its exit status, or -1.
    int wait_for_exit();

private:
    bool take_output(int timeout_ms);

    unsigned rows_, columns_;
    int master_ = -1;
    pid_t child_ = -1;
    VTerm* vterm_ = nullptr;
};

}  // namespace test_support
