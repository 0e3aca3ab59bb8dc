// Standard input from a pipe or a file: UTF-8 text, typed on the laptop in code page 437 as the
// arguments are. Each line is converted whole before its first byte is typed, so that a line
// holding a character code page 437 lacks is never typed in part: the input ends before it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace app {

class piped_input {
public:
    // `read_more` appends what standard input has within the timeout to its string and gives the
    // number of bytes appended: 0 at its end, negative when none came in time.
    explicit piped_input(std::function<long(int timeout_ms, std::string& into)> read_more);

    // The next byte in code page 437, or t1400::byte_stream_end or byte_stream_timeout.
    int next_byte(int timeout_ms);

    // What ended the input early, as the clause of a line for stderr: "line 2 of standard input
    // holds ..."; none while every line could be typed.
    const std::optional<std::string>& refusal() const { return refusal_; }

private:
    void type_line(std::string_view utf8);

    std::function<long(int, std::string&)> read_more_;
    std::string unread_;  // read from the host, not yet a whole line
    std::string typed_;   // the line being typed, in code page 437
    std::size_t typed_at_ = 0;
    unsigned lines_ = 0;
    bool ended_ = false;
    std::optional<std::string> refusal_;
};

}  // namespace app
