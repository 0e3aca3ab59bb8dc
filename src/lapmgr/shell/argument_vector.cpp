#include "lapmgr/shell/argument_vector.h"

namespace lapmgr {

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> split_command_tail(std::string_view own_path, std::string_view tail) {
    std::vector<std::string> words{std::string(own_path)};
    std::size_t at = 0;
    while (true) {
        while (at < tail.size() && is_separator(tail[at])) ++at;
        if (at == tail.size()) break;

        std::string word;
        bool quoted = false;
        for (; at < tail.size() && (quoted || !is_separator(tail[at])); ++at) {
            const char c = tail[at];
            if (c == '\\' && at + 1 < tail.size() && tail[at + 1] == '"') {
                word += '"';
                ++at;
            } else if (c == '"') {
                quoted = !quoted;
            } else {
                word += c;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::vector<char*> argument_pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace lapmgr
