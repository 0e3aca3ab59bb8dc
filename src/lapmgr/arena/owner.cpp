#include "lapmgr/arena/owner.h"

#include <cstring>
#include <string_view>

#include "lapmgr/arena/mcb.h"
#include "lapmgr/dos/psp.h"
#include "lapmgr/memory_text.h"

namespace lapmgr {

namespace {

// The environment is searched this far for the two zero bytes that end its strings.
constexpr std::uint16_t environment_search_limit = 0x400;

constexpr auto longest_text = static_cast<std::uint16_t>(std::tuple_size_v<owner_text> - 1);

void set_text(owner_text& text, std::string_view value) {
    std::memcpy(text.data(), value.data(), value.size());
    text[value.size()] = '\0';
}

void copy_command_tail(run& r, std::uint16_t psp, owner_text& command_line) {
    std::uint8_t length = peek_byte(r.machine, psp, psp_tail_length);
    if (length > 127) length = 0;
    const auto end = static_cast<std::uint16_t>(psp_tail + length);
    if (length == 0 || peek_byte(r.machine, psp, end) != carriage_return) {
        set_text(command_line, " ");
        return;
    }
    for (std::uint16_t i = 0; i < length; ++i) {
        const auto at = static_cast<std::uint16_t>(psp_tail + i);
        command_line[i] = static_cast<char>(peek_byte(r.machine, psp, at));
    }
    command_line[length] = '\0';
}

// Offset of the first two zero bytes in a row, or the search limit when there are none.
std::uint16_t end_of_strings(run& r, std::uint16_t environment) {
    std::uint16_t i = 0;
    while (i < environment_search_limit && peek_word(r.machine, environment, i) != 0) ++i;
    return i;
}

}  // namespace

void describe_owner(run& r, std::uint16_t owner, owner_texts& texts) {
    if (owner == owner_free) {
        set_text(texts.owner_name, "[ Free ]");
        set_text(texts.command_line, " ");
        return;
    }
    if (owner == owner_dos) {
        set_text(texts.owner_name, "DOS");
        set_text(texts.command_line, " ");
        return;
    }
    // Taken to be the owner's PSP; nothing confirms that one is there.
    copy_command_tail(r, owner, texts.command_line);
    const std::uint16_t environment = peek_word(r.machine, owner, psp_environment);
    const std::uint16_t strings_end = end_of_strings(r, environment);
    // A count word of 1 says that the program's path follows; the first shell has none.
    const auto count_word = static_cast<std::uint16_t>(strings_end + 2);
    if (peek_word(r.machine, environment, count_word) == 1) {
        const auto path = static_cast<std::uint16_t>(count_word + 2);
        // A DOS path has at most 67 characters, so only a damaged or foreign environment runs
        // longer; its first 127 characters, what the buffer holds, still show where the text begins.
        set_text(texts.owner_name, read_asciiz(r.machine, environment, path, longest_text));
    } else {
        set_text(texts.owner_name, "[ Shell ]");
        set_text(texts.command_line, " ");
    }
}

}  // namespace lapmgr
