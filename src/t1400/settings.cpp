#include "t1400/settings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

namespace t1400 {

namespace {

constexpr std::array<std::string_view, 10> variables_read = {
    "HOME",        "XDG_STATE_HOME",   "T1400_IMAGE",       "T1400_DRIVE_C", "T1400_STANDBY", "T1400_UPPER_RAM",
    "T1400_TRACE", "T1400_CPU_BUDGET", "T1400_CPU_SECONDS", "T1400_FILES",
};

std::optional<std::string> value_of(const environment_variables& environment, std::string_view name) {
    const auto found = environment.find(name);
    if (found == environment.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

settings_error not_understood(std::string_view name, const std::string& value, std::string_view what_to_write) {
    return settings_error("t1400: " + std::string(name) + "=\"" + value + "\" is not understood; write " +
                          std::string(what_to_write));
}

std::string resolved(const std::string& path, const std::string& current_directory) {
    return (std::filesystem::path(current_directory) / path).lexically_normal().string();
}

template <typename Number>
std::optional<Number> number_from(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string image_path(const environment_variables& environment, const std::string& current_directory) {
    if (const auto image = value_of(environment, "T1400_IMAGE")) return resolved(*image, current_directory);
    // A relative XDG_STATE_HOME is invalid by the XDG rules and so ignored.
    const auto state_home = value_of(environment, "XDG_STATE_HOME");
    if (state_home && state_home->starts_with('/')) return resolved(*state_home + "/t1400/machine.img", "/");
    const auto home = value_of(environment, "HOME");
    if (!home)
        throw settings_error("t1400: neither T1400_IMAGE nor HOME is set; set T1400_IMAGE to the machine image's path");
    return resolved(*home + "/.local/state/t1400/machine.img", current_directory);
}

std::string drive_c_folder(const environment_variables& environment, const std::string& current_directory) {
    const auto folder = value_of(environment, "T1400_DRIVE_C");
    if (!folder) return std::filesystem::path(current_directory).lexically_normal().string();
    const std::string path = resolved(*folder, current_directory);
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        throw settings_error("t1400: T1400_DRIVE_C=\"" + *folder +
                             "\" is not a folder; drive C: is an existing host folder");
    return path;
}

standby_behaviour standby_from(const std::string& text) {
    const auto refuse = [&] {
        return not_understood("T1400_STANDBY", text, "\"never\" or a list like \"ignore=2,sleep=5\"");
    };
    standby_behaviour behaviour;
    if (text == "never") {
        behaviour.never = true;
        return behaviour;
    }
    bool ignore_given = false;
    bool sleep_given = false;
    std::string_view rest = text;
    while (true) {
        const std::string_view item = rest.substr(0, rest.find(','));
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) throw refuse();
        const std::string_view key = item.substr(0, equals);
        const auto number = number_from<unsigned>(item.substr(equals + 1));
        if (!number) throw refuse();
        if (key == "ignore" && !ignore_given) {
            behaviour.requests_ignored = *number;
            ignore_given = true;
        } else if (key == "sleep" && !sleep_given) {
            behaviour.sleep_seconds = *number;
            sleep_given = true;
        } else {
            throw refuse();
        }
        if (item.size() == rest.size()) return behaviour;
        rest.remove_prefix(item.size() + 1);
    }
}

std::string upper_ram_file(const environment_variables& environment, const std::string& current_directory) {
    const auto file = value_of(environment, "T1400_UPPER_RAM");
    if (!file) return "";
    const std::string path = resolved(*file, current_directory);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || !std::ifstream(path, std::ios::binary).good())
        throw settings_error("t1400: T1400_UPPER_RAM=\"" + *file +
                             "\" is not a readable file; it names the file whose first 128 KB fill the upper RAM");
    return path;
}

// 1: the trace on stderr; 0: none; anything else names the file it goes to.
void trace_from(const std::string& text, const std::string& current_directory, machine_settings& settings) {
    settings.trace_dos = text != "0";
    if (text != "0" && text != "1") settings.trace_file = resolved(text, current_directory);
}

std::uint64_t instruction_budget_from(const std::string& text) {
    const auto budget = number_from<std::uint64_t>(text);
    if (!budget || *budget == 0)
        throw not_understood("T1400_CPU_BUDGET", text, "a number of instructions from 1 to 18446744073709551615");
    return *budget;
}

double time_budget_from(const std::string& text) {
    const auto seconds = number_from<double>(text);
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0)
        throw not_understood("T1400_CPU_SECONDS", text, "a number of seconds above 0, like 60 or 2.5");
    return *seconds;
}

// FILES= takes 8 to 255 on MS-DOS 3.30.
unsigned files_from(const std::string& text) {
    const auto files = number_from<unsigned>(text);
    if (!files || *files < 8 || *files > 255)
        throw not_understood("T1400_FILES", text, "a number of files from 8 to 255");
    return *files;
}

std::string shortest(double value) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return std::string(text.data(), end);
}

}  // namespace

environment_variables host_environment() {
    environment_variables environment;
    for (const std::string_view name : variables_read) {
        if (const char* value = std::getenv(std::string(name).c_str())) environment.emplace(name, value);
    }
    return environment;
}

machine_settings read_settings(const environment_variables& environment, const std::string& current_directory) {
    machine_settings settings;
    settings.image_path = image_path(environment, current_directory);
    settings.image_path_given = value_of(environment, "T1400_IMAGE").has_value();
    settings.drive_c = drive_c_folder(environment, current_directory);
    if (const auto standby = value_of(environment, "T1400_STANDBY")) settings.standby = standby_from(*standby);
    settings.upper_ram_file = upper_ram_file(environment, current_directory);
    if (const auto trace = value_of(environment, "T1400_TRACE")) trace_from(*trace, current_directory, settings);
    if (const auto budget = value_of(environment, "T1400_CPU_BUDGET"))
        settings.instruction_budget = instruction_budget_from(*budget);
    if (const auto seconds = value_of(environment, "T1400_CPU_SECONDS"))
        settings.time_budget_seconds = time_budget_from(*seconds);
    if (const auto files = value_of(environment, "T1400_FILES")) settings.files = files_from(*files);
    return settings;
}

std::string describe_settings(const machine_settings& settings) {
    std::error_code error;
    const bool image_exists = std::filesystem::exists(settings.image_path, error);
    const standby_behaviour& standby = settings.standby;
    std::string text;
    text += "image: " + settings.image_path + "\n";
    text += std::string("image exists: ") + (image_exists ? "yes" : "no (the next run starts a fresh machine)") + "\n";
    text += "drive C: " + settings.drive_c + "\n";
    text += "standby: " +
            (standby.never ? std::string("never")
                           : "ignore=" + std::to_string(standby.requests_ignored) +
                                 ",sleep=" + std::to_string(standby.sleep_seconds)) +
            "\n";
    text += "upper RAM at power-on: " + (settings.upper_ram_file.empty() ? "all FFh" : settings.upper_ram_file) + "\n";
    text += "trace (T1400_TRACE): " +
            (!settings.trace_dos           ? std::string("off")
             : settings.trace_file.empty() ? "stderr"
                                           : settings.trace_file) +
            "\n";
    text += "CPU budget: " + std::to_string(settings.instruction_budget) + " instructions\n";
    text += "CPU seconds: " + shortest(settings.time_budget_seconds) + "\n";
    text += "FILES: " + std::to_string(settings.files) + " (at a cold boot)\n";
    return text;
}

}  // namespace t1400
