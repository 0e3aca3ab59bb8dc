#include "app/t1400_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>

#include "app/arguments.h"
#include "app/conventions.h"
#include "app/exit_status.h"
#include "app/host_arguments.h"
#include "app/machine_run.h"
#include "app/scripted_keys.h"
#include "t1400/image.h"
#include "t1400/machine.h"
#include "t1400/session.h"
#include "t1400/snapshot_files.h"
#include "t1400/views/console_font.h"
#include "t1400/views/lcd_picture.h"
#include "t1400/views/machine_diff.h"
#include "t1400/views/memory_picture.h"
#include "t1400/views/memory_views.h"
#include "t1400/views/snapshots.h"
#include "terminal/screen_text.h"

namespace app {

namespace {

constexpr const char* program = "t1400";
constexpr std::size_t any_number = std::numeric_limits<std::size_t>::max();
constexpr std::uint32_t default_peek_length = 128;

int wrong_words(const std::string& what) {
    std::fprintf(stderr, "t1400: %s; 't1400 help' lists the commands and their words\n", what.c_str());
    return exit_status::command_line;
}

int show(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return 0;
}

int reset(const std::vector<std::string>&) {
    return with_machine(program, true, [](t1400::machine&) { return 0; });
}

int info(const std::vector<std::string>&) {
    return with_saved_machine(program, [](const t1400::machine& m) {
        std::fputs(t1400::describe_settings(m.settings).c_str(), stdout);
        const unsigned booted_kb = t1400::kilobytes_below(m.mem.conventional_end());
        std::printf("memory in the machine: %u KB%s\n", booted_kb,
                    booted_kb == m.settings.memory_kb ? "" : " (as booted; 't1400 reset' takes the setting)");
        std::printf("backlight: %s (port FAh = %02Xh)\n", (m.backlight_port & 0x08) ? "on" : "off", m.backlight_port);
        std::printf("clock: %+lld s from the host's\n", static_cast<long long>(m.clock_offset_seconds));
        return 0;
    });
}

// The setting `name` names, if the image may keep it; else nothing, after the line saying why.
const t1400::setting* keepable_setting(const std::string& name) {
    const t1400::setting* s = t1400::setting_named(name);
    if (!s) {
        std::fprintf(stderr, "t1400: there is no setting \"%s\"; 't1400 help set' lists them\n", name.c_str());
        return nullptr;
    }
    if (s->effect == t1400::setting_effect::environment_only) {
        std::fprintf(stderr,
                     "t1400: %s cannot be kept in the image, since it names the image; set it in the environment\n",
                     std::string(s->variable).c_str());
        return nullptr;
    }
    return s;
}

std::string when_it_shows(const t1400::setting& s, bool cold_boot_follows) {
    if (cold_boot_follows) return "the machine, started now, has it";
    if (s.effect == t1400::setting_effect::cold_boot) return "it takes effect at the next cold boot ('t1400 reset')";
    return "it takes effect at the next run";
}

// The environment's value overrides the kept one, and may hide a change from the user.
void tell_environment_override(const t1400::setting& s) {
    const char* value = std::getenv(std::string(s.variable).c_str());
    if (value != nullptr && *value != '\0')
        std::printf("%s is set in the environment, which overrides the kept value while it is set\n",
                    std::string(s.variable).c_str());
}

int unset(const std::vector<std::string>& words) {
    const t1400::setting* s = keepable_setting(words[0]);
    if (!s) return exit_status::command_line;
    const std::string variable(s->variable);
    const int status = with_kept_settings_changed(program, [&](t1400::kept_settings& kept, bool cold_boot_follows) {
        if (kept.erase(variable) == 0)
            std::printf("%s was not kept in the image\n", variable.c_str());
        else
            std::printf("%s is no longer kept in the image: the default comes back; %s\n", variable.c_str(),
                        when_it_shows(*s, cold_boot_follows).c_str());
    });
    if (status == 0) tell_environment_override(*s);
    return status;
}

int set(const std::vector<std::string>& words) {
    if (words[1].empty()) return unset({words[0]});  // an empty value counts as unset, as in the environment
    const t1400::setting* s = keepable_setting(words[0]);
    if (!s) return exit_status::command_line;
    const std::string variable(s->variable);
    std::string value;
    try {
        value = t1400::value_to_keep(*s, words[1], std::filesystem::current_path().string());
    } catch (const t1400::settings_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return exit_status::command_line;
    }
    bool too_long = false;
    const int status = with_kept_settings_changed(program, [&](t1400::kept_settings& kept, bool cold_boot_follows) {
        t1400::kept_settings changed = kept;
        changed[variable] = value;
        if (t1400::kept_settings_text(changed).size() >= t1400::kept_settings_capacity) {
            too_long = true;
            return;
        }
        const bool same = kept == changed;
        kept = std::move(changed);
        if (same)
            std::printf("%s=%s was kept in the image already\n", variable.c_str(), value.c_str());
        else
            std::printf("%s=%s is kept in the image; %s\n", variable.c_str(), value.c_str(),
                        when_it_shows(*s, cold_boot_follows).c_str());
    });
    if (too_long) {
        std::fprintf(stderr,
                     "t1400: %s=\"%s\" was not kept: the image keeps at most %zu bytes of settings; choose a shorter "
                     "value\n",
                     variable.c_str(), words[1].c_str(), t1400::kept_settings_capacity - 1);
        return exit_status::command_line;
    }
    if (status == 0) tell_environment_override(*s);
    return status;
}

// What `t1400 help set` lists: every setting, its variable and what it means.
const std::string& set_details() {
    static const std::string text = [] {
        std::string lines =
            "NAME is a variable's name or its short form (T1400_FILES or files). The value is checked as\n"
            "the variable's would be and kept in the machine image; a variable set in the environment\n"
            "overrides it for that run. 't1400 unset NAME' (or an empty VALUE) drops it. Those marked *\n"
            "take effect at the next cold boot ('t1400 reset'), the others at the next run.\n";
        for (const t1400::setting& s : t1400::all_settings()) {
            if (s.effect == t1400::setting_effect::environment_only) continue;
            lines += "  " + std::string(s.short_name) + " (" + std::string(s.variable) + ")" +
                     (s.effect == t1400::setting_effect::cold_boot ? " *" : "") + "\n      " + std::string(s.meaning) +
                     "\n";
        }
        lines += "T1400_IMAGE names the image, and so is never kept in it.\n";
        return lines;
    }();
    return text;
}

int blocks(const std::vector<std::string>&) {
    return with_saved_machine(program, [](const t1400::machine& m) { return show(t1400::blocks_text(m.mem)); });
}

// A PNG picture of the saved machine, its labels or text in the console font. The font first:
// without it the machine is not read.
int png_file(const std::string& path, t1400::raster (*draw)(const t1400::machine&, const t1400::console_font&)) {
    try {
        const t1400::console_font font = t1400::read_console_font(t1400::default_console_font);
        return with_saved_machine(program, [&](const t1400::machine& m) {
            t1400::write_png(draw(m, font), path);
            return 0;
        });
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return exit_status::host_error;
    }
}

int screen(const std::vector<std::string>& words) {
    if (words.size() == 2 && words[0] == "--png")
        return png_file(words[1], [](const t1400::machine& m, const t1400::console_font& font) {
            return t1400::draw_lcd(m, font, t1400::lcd_pixels::as_seen);
        });
    if (words.size() == 3 && words[0] == "--png" && words[2] == "--raw")
        return png_file(words[1], [](const t1400::machine& m, const t1400::console_font& font) {
            return t1400::draw_lcd(m, font, t1400::lcd_pixels::raw);
        });
    if (!words.empty()) return wrong_words("screen takes nothing, or --png FILE [--raw]");
    return with_saved_machine(
        program, [](const t1400::machine& m) { return show(t1400::screen_text(m, ::isatty(STDOUT_FILENO) == 1)); });
}

int prompt_with(const scripted_keyboard& keys) {
    return with_machine(
        program, false, [](t1400::machine& m) { return int{t1400::run_shell_prompt(m)}; }, screen_view::full_screen,
        keys);
}

int prompt(const std::vector<std::string>& words) {
    if (words.empty()) return prompt_with({});
    if (words.size() != 2 || words[0] != "--keys") return wrong_words("prompt takes nothing, or --keys FILE");
    return with_key_script(words[1], prompt_with);
}

// t1400's own words come before the program's, which may be anything: --keys FILE first.
int with_keys_before_program(
    const std::vector<std::string>& words,
    const std::function<int(const std::vector<std::string>& rest, const scripted_keyboard& keys)>& run) {
    if (words[0] != "--keys") return run(words, {});
    if (words.size() < 3) return wrong_words("--keys FILE comes before the program: write --keys FILE PROGRAM [ARGS]");
    const std::vector<std::string> rest(words.begin() + 2, words.end());
    return with_key_script(words[1], [&](const scripted_keyboard& keys) { return run(rest, keys); });
}

int run_program(const std::vector<std::string>& typed, bool traced, const scripted_keyboard& keys) {
    const auto words = dos_words(program, typed);
    if (!words) return exit_status::command_line;
    const auto tail = t1400::build_command_tail(std::vector<std::string>(words->begin() + 1, words->end()));
    if (!tail) {
        std::fprintf(stderr, "t1400: the command line is too long for DOS (at most 126 characters)\n");
        return exit_status::command_line;
    }
    const auto work = [&](t1400::machine& m) { return run_shell_command(program, m, words->front(), *tail); };
    return traced ? with_machine_traced(program, work, keys)
                  : with_machine(program, false, work, screen_view::stream, keys);
}

int run(const std::vector<std::string>& words) {
    return with_keys_before_program(words, [](const std::vector<std::string>& typed, const scripted_keyboard& keys) {
        return run_program(typed, false, keys);
    });
}

// "--" before the program is optional: it keeps a program's own words apart from t1400's.
int trace(const std::vector<std::string>& words) {
    return with_keys_before_program(words, [](const std::vector<std::string>& rest, const scripted_keyboard& keys) {
        const auto program_word = rest.begin() + (rest[0] == "--" ? 1 : 0);
        if (program_word == rest.end()) return wrong_words("write 't1400 trace [--keys FILE] [--] PROGRAM [ARGS]'");
        return run_program(std::vector<std::string>(program_word, rest.end()), true, keys);
    });
}

int peek(const std::vector<std::string>& words) {
    const auto address = address_from(words[0]);
    if (!address) return wrong_words("\"" + words[0] + "\" is no address; write SEGMENT:OFFSET in hex, like B800:0000");
    const auto length = words.size() > 1 ? hex_number(words[1], 0x10000) : default_peek_length;
    if (!length || *length == 0)
        return wrong_words("\"" + words[1] + "\" is no length; write 1 to 10000 in hex, like 80 or 100h");
    return with_saved_machine(program, [&](const t1400::machine& m) {
        return show(t1400::peek_text(m.mem, address->segment, address->offset, *length));
    });
}

int poke(const std::vector<std::string>& words) {
    const auto address = address_from(words[0]);
    if (!address) return wrong_words("\"" + words[0] + "\" is no address; write SEGMENT:OFFSET in hex, like B800:0000");
    std::vector<std::uint8_t> bytes;
    for (auto word = words.begin() + 1; word != words.end(); ++word) {
        const auto byte = hex_number(*word, 0xFF);
        if (!byte) return wrong_words("\"" + *word + "\" is no byte; write each byte in hex, 00 to FF");
        bytes.push_back(static_cast<std::uint8_t>(*byte));
    }
    // Where memory is depends on the machine: a laptop with less RAM has none below A000h.
    return with_machine_started_quietly(program, [&](t1400::machine& m) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto offset = static_cast<std::uint16_t>(address->offset + i);
            const t1400::region place = m.mem.region_at(t1400::to_linear(address->segment, offset));
            if (place == t1400::region::rom || place == t1400::region::none) {
                std::fprintf(stderr, "t1400: %04X:%04X is %s, where a write changes nothing; nothing was written\n",
                             address->segment, offset, place == t1400::region::rom ? "the BIOS ROM" : "no memory");
                return exit_status::command_line;
            }
        }
        for (std::size_t i = 0; i < bytes.size(); ++i)
            m.mem.write8(address->segment, static_cast<std::uint16_t>(address->offset + i), bytes[i]);
        return 0;
    });
}

int vectors(const std::vector<std::string>& words) {
    const auto first = words.empty() ? 0x00 : hex_number(words[0], 0xFF);
    const auto last = words.size() > 1 ? hex_number(words[1], 0xFF) : words.empty() ? 0xFF : first;
    if (!first || !last || *last < *first)
        return wrong_words("vectors are numbered 00 to FF in hex, the first no higher than the last");
    return with_saved_machine(program, [&](const t1400::machine& m) {
        return show(t1400::vectors_text(m.mem, static_cast<std::uint8_t>(*first), static_cast<std::uint8_t>(*last)));
    });
}

int memory_picture(const std::vector<std::string>& words) {
    if (words[0] == "--png")
        return png_file(words[1], [](const t1400::machine& m, const t1400::console_font& font) {
            return t1400::draw_memory(m.mem, font);
        });
    if (words[0] != "--svg")
        return wrong_words("\"" + words[0] + "\" is no picture format; write --svg FILE or --png FILE");
    const std::string& file = words[1];
    return with_saved_machine(program, [&](const t1400::machine& m) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << t1400::memory_svg(m.mem);
        out.close();
        if (out) return 0;
        std::fprintf(stderr,
                     "t1400: cannot write the picture %s (%s); check that its folder exists and can be written\n",
                     file.c_str(), std::strerror(errno));
        return exit_status::host_error;
    });
}

int check_snapshot_name(const std::string& name) {
    if (t1400::valid_snapshot_name(name)) return 0;
    return wrong_words("\"" + name +
                       "\" cannot name a snapshot; use up to 64 letters, digits, '.', '_' or '-', starting with a "
                       "letter or digit");
}

int missing_snapshot(const std::string& name) {
    std::fprintf(stderr, "t1400: there is no snapshot \"%s\"; 't1400 snapshots' lists them\n", name.c_str());
    return exit_status::host_error;
}

int save(const std::vector<std::string>& words) {
    const std::string& name = words[0];
    if (const int status = check_snapshot_name(name)) return status;
    return with_machine_started_quietly(program, [&](t1400::machine& m) {
        t1400::save_snapshot(m, m.settings.image_path, name);
        return 0;
    });
}

int restore(const std::vector<std::string>& words) {
    const std::string& name = words[0];
    if (const int status = check_snapshot_name(name)) return status;
    // The snapshot replaces the machine whole, so the image is not loaded first: a damaged one is
    // replaced too (a file that is no machine image never is), and nothing boots where there is none.
    return with_image_locked(program, [&](t1400::image_session& image, t1400::machine& m) {
        image.start_fresh(m);
        if (t1400::load_snapshot(m, m.settings.image_path, name) == t1400::image_found::absent)
            return missing_snapshot(name);
        image.save(m);
        return 0;
    });
}

int snapshots(const std::vector<std::string>&) {
    return with_image_path(program,
                           [](const std::string& image_path) { return show(t1400::snapshots_text(image_path)); });
}

int delete_snapshot(const std::vector<std::string>& words) {
    const std::string& name = words[0];
    if (const int status = check_snapshot_name(name)) return status;
    return with_image_locked(program, [&](t1400::image_session&, t1400::machine& m) {
        return t1400::delete_snapshot(m.settings.image_path, name) ? 0 : missing_snapshot(name);
    });
}

// What a load changed: two snapshots, or a snapshot and "now", the machine as last saved.
int diff(const std::vector<std::string>& words) {
    std::vector<std::string> names;
    bool json = false;
    for (const std::string& word : words) {
        if (word == "--json")
            json = true;
        else
            names.push_back(word);
    }
    if (names.size() != 2) return wrong_words("write 't1400 diff [--json] A B', each a snapshot's name or now");
    for (const std::string& name : names)
        if (name != "now")
            if (const int status = check_snapshot_name(name)) return status;
    const auto compare = [&](const t1400::machine* now, const std::string& image_path) {
        std::unique_ptr<t1400::machine> loaded[2];
        const t1400::machine* states[2] = {now, now};
        for (int i = 0; i < 2; ++i) {
            if (names[i] == "now") continue;
            loaded[i] = std::make_unique<t1400::machine>(t1400::memory::unset);
            if (t1400::load_snapshot(*loaded[i], image_path, names[i]) == t1400::image_found::absent)
                return missing_snapshot(names[i]);
            states[i] = loaded[i].get();
        }
        const t1400::machine_diff changes = t1400::diff_machines(*states[0], *states[1]);
        return show(json ? t1400::diff_json(changes) : t1400::diff_text(changes));
    };
    // Two snapshots need nothing of the image, which may be damaged.
    if (std::find(names.begin(), names.end(), "now") == names.end())
        return with_image_path(program, [&](const std::string& image_path) { return compare(nullptr, image_path); });
    return with_saved_machine(program,
                              [&](const t1400::machine& now) { return compare(&now, now.settings.image_path); });
}

}  // namespace

const std::vector<t1400_command>& t1400_commands() {
    static const std::vector<t1400_command> commands = {
        {"reset", "", "cold-boot the laptop (its memory starts afresh)",
         "The next run finds the laptop as it is after power-on: DOS booted, the upper 128K as the\n"
         "power-on setting leaves it. Snapshots are kept.\n",
         0, 0, reset},
        {"info", "", "the machine's settings, where its image is, backlight and clock",
         "Each setting as VARIABLE=value, with where the value comes from (default, image: kept by\n"
         "'t1400 set', environment) and whether it waits for a cold boot; whether the image exists;\n"
         "the backlight's port FAh and the clock's offset from the host's.\n",
         0, 0, info},
        {"set", "NAME VALUE", "keep a setting in the machine image (t1400 info shows them all)", set_details(), 2, 2,
         set},
        {"unset", "NAME", "drop a setting kept in the image: its default comes back",
         "NAME as for set. A variable set in the environment still overrides the default.\n", 1, 1, unset},
        {"blocks", "", "the memory control blocks of DOS's arena and the upper 128K, and their owners",
         "One line per block: its MCB's segment, type, owner and size in paragraphs (hex), and the\n"
         "owner's name (its program's path, DOS, free). A damaged chain ends with a line saying where\n"
         "and how it breaks.\n",
         0, 0, blocks},
        {"trace", "[--keys FILE] [--] PROGRAM [ARGS]",
         "run a program as run does, traced on stderr or into the trace file set",
         "Each line starts with the machine's time: INT 21h and INT 10h calls with their registers in\n"
         "and out, a program's start (path, PSP, its blocks), keep (paragraphs kept), exit (return\n"
         "code, blocks freed), and a stop by the machine (why and where), in the order they happen:\n"
         "a call during which other events come (exec) is written as made, and what it returned on\n"
         "a line after them. With a trace file set (T1400_TRACE=FILE, or kept by 't1400 set trace\n"
         "FILE') the trace goes to that file alone. --keys FILE: as for run.\n",
         1, any_number, trace},
        {"vectors", "[FIRST [LAST]]", "interrupt vectors and the block and owner that hold their handlers",
         "FIRST and LAST are vector numbers in hex (00 to FF); one number shows that vector alone,\n"
         "none shows them all. Each handler is placed by walking the chains as DOS does.\n",
         0, 2, vectors},
        {"peek", "SEG:OFF [LENGTH]", "memory in hex and code page 437, 16 bytes a row",
         "SEG:OFF and LENGTH are hex (LENGTH 1 to 10000, 80 when not given); the offset wraps\n"
         "inside the segment, as an 8088's does. Example: t1400 peek DC00:0000 20\n",
         1, 2, peek},
        {"poke", "SEG:OFF BYTE...", "write bytes (hex) into the laptop's memory",
         "The bytes go to SEG:OFF and on, the offset wrapping inside the segment. Writes into the\n"
         "BIOS ROM or where no memory is are refused, since they would change nothing.\n"
         "Example: t1400 poke B800:0000 41 1E\n",
         2, any_number, poke},
        {"memory", "--svg|--png FILE", "a picture of the 1 MiB address space, to scale, as SVG or PNG",
         "Every block of DOS's arena and of the upper 128K is drawn coloured by its owner and labelled\n"
         "with the owner's name and the block's size; the vector table, DOS, video memory, the ROM\n"
         "and a load's bridge (at 9FFEh on 640 KB), when in place, too. Both pictures are 900 pixels\n"
         "wide and 2 pixels a kilobyte tall; the PNG's labels are in the console font of Debian's\n"
         "console-data package.\n"
         "Example: t1400 memory --png map.png\n",
         2, 2, memory_picture},
        {"save", "NAME", "keep a named snapshot of the whole machine beside its image",
         "NAME: up to 64 letters, digits, '.', '_' or '-', starting with a letter or digit. A\n"
         "snapshot of that name is replaced. Written as the image is: whole, or not at all.\n"
         "Snapshots are t1400's own files: a symbolic link in the snapshot folder (or the folder\n"
         "itself a link) is never followed, and a file there that is no machine image is never\n"
         "replaced, read or deleted; save, restore, delete and diff refuse it with status 1.\n",
         1, 1, save},
        {"restore", "NAME", "put the machine back as snapshot NAME holds it",
         "The machine's memory and the state kept beside it become the snapshot's; the snapshot\n"
         "stays. A link or a file that is no machine image is refused, as by save. The image is\n"
         "not read first, so a damaged one is replaced too; a file that is no image never is.\n",
         1, 1, restore},
        {"snapshots", "", "the snapshots: name, when taken, what is resident in each", "", 0, 0, snapshots},
        {"delete", "NAME", "delete snapshot NAME",
         "A link or a file that is no machine image is refused, as by save, and stays.\n", 1, 1, delete_snapshot},
        {"diff", "[--json] A B", "what changed from snapshot A to B (either may be now)",
         "A and B are snapshots' names, or now for the machine as last saved. Shows the\n"
         "blocks of both chains added, removed, freed, allocated or resized, with their owners; the\n"
         "interrupt vectors whose handler moved, with what held the old and holds the new one; the\n"
         "fields of the BIOS data area and of DOS that changed, by name; and how many bytes changed\n"
         "in each region (vector table, BIOS data, DOS, each block, video memory, the upper 128K).\n"
         "With --json the same as one JSON object, for scripts.\n"
         "Example: t1400 save before; lapmgr LOAD_AND_INIT A:\\SAMPLES\\CLOCK.COM; t1400 diff before now\n",
         2, 3, diff},
        {"screen", "[--png FILE [--raw]]", "the text on the laptop's screen, or a picture of its LCD",
         "On a terminal the text is in its colours. With --png FILE: a PNG picture of the LCD as it\n"
         "shows now, in its two tones, darker with the backlight off, 640x400 in the panel's\n"
         "proportions (its pixels are twice as tall as wide); with --raw its 640x200 pixels as they\n"
         "are. The glyphs come from the console font of Debian's console-data package.\n",
         0, 3, screen},
        {"prompt", "[--keys FILE]", "the DOS prompt (command lines from standard input; EXIT ends it)",
         "On a terminal (and so 't1400' alone): the laptop's screen full-screen, keys as its keyboard\n"
         "sends them, with Shift, Ctrl and Alt. Host keys for the laptop's keys a terminal cannot\n"
         "send: F11 Ctrl-Break, Shift+F11 Shift+PrtSc, Ctrl+F11 SysRq. F12 is the way out: it stops\n"
         "the running program; pressed again, or at the prompt, it ends the session (the machine saved).\n"
         "--keys FILE types the key script FILE instead, each key as the machine asks for one; at its\n"
         "end the input ends. Text is typed as it stands (line ends are not: {Enter} is), {{ types {;\n"
         "in braces: a key with modifiers ({Esc}, {F3}, {Alt+Ins}, {Ctrl+C}, {Ctrl+Break},\n"
         "{Shift+PrtSc}), {wait 2s} or {wait 500ms} of the machine's time, {wait-for \"A>\" 5s} until\n"
         "the screen shows the text (10s when no time is given; past it the run fails with status\n"
         "136), and {screen FILE} writing the screen's text, or its picture for a FILE ending in .png.\n"
         "See KEY SCRIPTS in 'man t1400'.\n",
         0, 2, prompt},
        {"run", "[--keys FILE] PROGRAM [ARGS]", "run a program or batch file as the prompt finds it",
         "The program is found as the DOS prompt finds a command: .COM, .EXE, then .BAT, in the\n"
         "current directory, then along PATH. Exits with its return code (see EXIT STATUS in 'man t1400').\n"
         "--keys FILE types the key script FILE into the laptop, as for prompt ('t1400 help prompt'),\n"
         "instead of standard input; at its end the program's key reads find the input ended.\n"
         "Example: t1400 run A:\\SAMPLES\\ECHOTAIL.COM one two\n",
         1, any_number, run},
    };
    return commands;
}

namespace {

const t1400_command* command_named(std::string_view name) {
    const auto& commands = t1400_commands();
    const auto found =
        std::find_if(commands.begin(), commands.end(), [&](const t1400_command& c) { return c.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

std::string usage_line(const t1400_command& command) {
    std::string line = "t1400 " + std::string(command.name);
    if (!command.arguments.empty()) line += " " + std::string(command.arguments);
    return line;
}

std::string usage() {
    std::string text = "Usage: t1400 COMMAND [WORDS]\n";
    for (const t1400_command& command : t1400_commands()) {
        std::string left = "  " + std::string(command.name) + " " + std::string(command.arguments);
        left.resize(std::max<std::size_t>(left.size() + 1, 28), ' ');
        text += left + std::string(command.summary) + "\n";
    }
    text +=
        "  help [COMMAND]            this list, or one command's words\n"
        "Views (info, blocks, vectors, peek, memory, screen, snapshots) read the last saved image\n"
        "and do not wait for a run that holds the machine. snapshots, restore, delete and a diff\n"
        "of two snapshots do not read the image, and so work with it damaged. Settings, keys,\n"
        "drives and exit statuses: see 'man t1400'.\n";
    text +=
        "Host keys at the laptop's screen: F11 Ctrl-Break, Shift+F11 Shift+PrtSc, Ctrl+F11 SysRq;\n"
        "F12 stops the running program, and pressed again or at the prompt ends the session.\n";
    return text;
}

int help(const std::vector<std::string>& words) {
    if (words.empty()) return show(usage());
    const t1400_command* command = command_named(words[0]);
    if (!command) return wrong_words("there is no command \"" + words[0] + "\"");
    return show("usage: " + usage_line(*command) + "\n" + std::string(command->summary) + "\n" +
                std::string(command->details));
}

}  // namespace

int run_t1400(const std::vector<std::string>& words) {
    if (words.empty()) return ::isatty(STDIN_FILENO) == 1 ? prompt({}) : help({});
    const std::string& name = words.front();
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (asks_for_help(name)) return help({});
    if (asks_for_version(name)) {
        print_version(program);
        return 0;
    }
    if (name == "help" && rest.size() <= 1) return help(rest);
    const t1400_command* command = command_named(name);
    if (!command) return wrong_words("there is no command \"" + name + "\"");
    if (rest.size() == 1 && asks_for_help(rest[0])) return help({name});
    if (rest.size() < command->fewest_words || rest.size() > command->most_words) {
        std::fprintf(stderr, "usage: %s\n", usage_line(*command).c_str());
        return exit_status::command_line;
    }
    return command->run(rest);
}

}  // namespace app
