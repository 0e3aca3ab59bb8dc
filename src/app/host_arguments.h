// The words typed on the host, as the laptop's keyboard would have typed them: code page 437.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// `words` in code page 437; none, after a line on stderr prefixed with `program`, when one of
// them holds a character that code page 437 lacks.
std::optional<std::vector<std::string>> dos_words(const char* program, const std::vector<std::string>& words);

}  // namespace app
