#include "app/host_arguments.h"

#include <cstdio>

#include "t1400/views/cp437.h"

namespace app {

std::optional<std::vector<std::string>> dos_words(const char* program, const std::vector<std::string>& words) {
    std::vector<std::string> converted;
    for (const std::string& word : words) {
        std::string refused;
        std::optional<std::string> dos = t1400::utf8_to_cp437(word, refused);
        if (!dos) {
            std::fprintf(stderr,
                         "%s: the argument '%s' holds '%s', which the laptop's character set (code page 437) "
                         "does not have; nothing was run\n",
                         program, word.c_str(), refused.c_str());
            return std::nullopt;
        }
        converted.push_back(*dos);
    }
    return converted;
}

}  // namespace app
