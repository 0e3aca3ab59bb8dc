// t1400: the laptop's own front: reset, settings, memory blocks, the screen, running programs.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/host_arguments.h"
#include "app/machine_run.h"
#include "t1400/bios/video.h"
#include "t1400/dos/arena.h"
#include "t1400/machine.h"
#include "t1400/session.h"

namespace {

constexpr const char* usage =
    "usage: t1400 COMMAND\n"
    "  reset               cold-boot the laptop (its memory starts afresh)\n"
    "  info                the machine's settings, where its image is, backlight and clock\n"
    "  blocks              the memory control blocks of DOS's arena and of the upper 128K\n"
    "  screen              the text on the laptop's screen\n"
    "  prompt              the DOS prompt (command lines from standard input; EXIT ends it)\n"
    "  run PROGRAM [ARGS]  run a program or batch file as the prompt finds it, e.g. A:\\SAMPLES\\ECHOTAIL.COM\n";

void print_chain(const t1400::arena_listing& listing) {
    std::printf("  MCB  Type Owner  Size (paragraphs)\n");
    for (const t1400::mcb_info& block : listing.blocks)
        std::printf(" %04X   %c   %04X  %04X\n", block.segment, block.type, block.owner, block.size);
    if (listing.end == t1400::chain_end::bad_signature)
        std::printf("chain broken at %04X: no 'M' or 'Z'\n", listing.stopped_at);
    if (listing.end == t1400::chain_end::past_ffffh)
        std::printf("chain broken at %04X: its size runs past FFFFh\n", listing.stopped_at);
}

// DOS's chain, and the upper 128K's own chain when one has been set up at its start.
int show_blocks(t1400::machine& m) {
    std::printf("DOS's arena\n");
    print_chain(t1400::arena_blocks(m.mem));
    const std::uint8_t upper_type = m.mem.read8(t1400::upper_ram_segment, t1400::mcb_type_offset);
    if (upper_type == t1400::mcb_more || upper_type == t1400::mcb_last) {
        std::printf("\nUpper 128K\n");
        print_chain(t1400::arena_blocks_from(m.mem, t1400::upper_ram_segment));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const std::vector<std::string> rest(argv + std::min(argc, 2), argv + argc);
    if (command == "reset" && rest.empty()) {
        return app::with_machine("t1400", true, [](t1400::machine&) { return 0; });
    }
    if (command == "info" && rest.empty()) {
        return app::with_machine("t1400", false, [](t1400::machine& m) {
            std::fputs(t1400::describe_settings(m.settings).c_str(), stdout);
            std::printf("backlight: %s (port FAh = %02Xh)\n", (m.backlight_port & 0x08) ? "on" : "off",
                        m.backlight_port);
            std::printf("clock: %+lld s from the host's\n", static_cast<long long>(m.clock_offset_seconds));
            return 0;
        });
    }
    if (command == "blocks" && rest.empty()) return app::with_machine("t1400", false, show_blocks);
    if (command == "screen" && rest.empty()) {
        return app::with_machine("t1400", false, [](t1400::machine& m) {
            std::fputs(t1400::screen_text_utf8(m).c_str(), stdout);
            return 0;
        });
    }
    if (command == "prompt" && rest.empty()) {
        return app::with_machine("t1400", false, [](t1400::machine& m) { return int{t1400::run_shell_prompt(m)}; });
    }
    if (command == "run" && !rest.empty()) {
        const auto words = app::dos_words("t1400", rest);
        if (!words) return app::exit_status::command_line;
        const auto tail = t1400::build_command_tail(std::vector<std::string>(words->begin() + 1, words->end()));
        if (!tail) {
            std::fprintf(stderr, "t1400: the command line is too long for DOS (at most 126 characters)\n");
            return app::exit_status::command_line;
        }
        return app::with_machine("t1400", false, [&](t1400::machine& m) {
            return app::run_shell_command("t1400", m, words->front(), *tail);
        });
    }
    std::fputs(usage, command.empty() || command == "help" || command == "--help" ? stdout : stderr);
    return command.empty() || command == "help" || command == "--help" ? 0 : app::exit_status::command_line;
}
