#include "lapmgr/loader/command_tail.h"

#include <cstring>

namespace lapmgr {

std::string command_tail_text(char** args) {
    std::string text;
    if (args == nullptr || *args == nullptr) return text;
    for (char** word = args + 1; *word != nullptr; ++word) {
        const std::size_t length = std::strlen(*word);
        if (length == 0 || text.size() + 1 + length > command_tail_text_limit) break;
        text += ' ';
        text += *word;
    }
    return text;
}

}  // namespace lapmgr
