#include "t1400/programs/command/command_line.h"

#include "t1400/programs/command/shell.h"

namespace t1400::command {

namespace {

bool ends_a_name(char ch) { return ch == ' ' || ch == '\t' || ch == '<' || ch == '>' || ch == '|'; }

// The file name after a redirection sign at `at`: blanks skipped, up to the next blank or sign.
std::string take_name(const std::string& text, std::size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < text.size() && !ends_a_name(text[at])) ++at;
    return text.substr(start, at - start);
}

stage parse_stage(const std::string& text) {
    stage s;
    for (std::size_t at = 0; at < text.size();) {
        const char ch = text[at];
        if (ch == '<') {
            ++at;
            s.input = take_name(text, at);
        } else if (ch == '>') {
            s.append = at + 1 < text.size() && text[at + 1] == '>';
            at += s.append ? 2 : 1;
            s.output = take_name(text, at);
        } else {
            s.text.push_back(ch);
            ++at;
        }
    }
    return s;
}

}  // namespace

std::vector<stage> parse_pipeline(const std::string& line) {
    std::vector<stage> stages;
    std::size_t start = 0;
    for (std::size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
        stages.push_back(parse_stage(line.substr(start, bar - start)));
        start = bar + 1;
    }
    stages.push_back(parse_stage(line.substr(start)));
    return stages;
}

std::string expand_batch_line(const std::string& line, const std::vector<std::string>& parameters,
                              const std::function<std::string(const std::string&)>& variable) {
    std::string out;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] != '%') {
            out.push_back(line[at]);
            continue;
        }
        if (at + 1 == line.size()) break;
        const char next = line[at + 1];
        if (next == '%') {
            out.push_back('%');
            ++at;
        } else if (next >= '0' && next <= '9') {
            const auto index = static_cast<std::size_t>(next - '0');
            if (index < parameters.size()) out += parameters[index];
            ++at;
        } else if (const auto close = line.find('%', at + 1); close != std::string::npos) {
            out += variable(upper(line.substr(at + 1, close - at - 1)));
            at = close;
        }
    }
    return out;
}

}  // namespace t1400::command
