#include "app/machine_run.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/exit_status.h"
#include "app/host_console.h"
#include "app/system_drive.h"
#include "t1400/bios/clock.h"
#include "t1400/dos/errors.h"
#include "t1400/dos/resident_holder.h"
#include "t1400/formatted.h"
#include "t1400/image.h"
#include "t1400/machine.h"
#include "t1400/programs/native_process.h"
#include "t1400/session.h"
#include "t1400/snapshot_files.h"

namespace app {

namespace {

// The default image's folder is made on first use; a path the user chose must lie in a folder
// that exists, so a mistyped path does not grow a tree of folders.
void check_image_folder(const t1400::machine_settings& settings) {
    if (!settings.image_path_given) return;
    const std::filesystem::path folder = std::filesystem::path(settings.image_path).parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return;
    throw t1400::settings_error("t1400: T1400_IMAGE=\"" + settings.image_path +
                                "\" is in a folder that does not exist (" + folder.string() +
                                "); create the folder, or choose another path");
}

using trace_file = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The trace goes to stderr, or to the file T1400_TRACE names, written afresh by each run.
trace_file open_trace(t1400::machine& m) {
    trace_file file(nullptr, std::fclose);
    if (!m.settings.trace_dos) return file;
    if (m.settings.trace_file.empty()) {
        m.host.write_trace = m.host.write_stderr;
        return file;
    }
    file.reset(std::fopen(m.settings.trace_file.c_str(), "w"));
    if (!file)
        throw t1400::settings_error("t1400: cannot write the trace to " + m.settings.trace_file + ": " +
                                    std::strerror(errno) + "; set T1400_TRACE to a file in a folder you may write");
    m.host.write_trace = [out = file.get()](std::string_view bytes) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
    };
    return file;
}

// The settings of the environment alone: enough to find the image.
std::unique_ptr<t1400::machine> machine_of_host_settings() {
    auto m = std::make_unique<t1400::machine>(t1400::memory::unset);
    m->settings = t1400::read_settings(t1400::host_environment(), {}, std::filesystem::current_path().string());
    check_image_folder(m->settings);
    return m;
}

// Once the image is read: the settings it keeps, where the environment gives none.
void settle_settings(t1400::machine& m) {
    m.settings = t1400::read_settings(t1400::host_environment(), m.kept, std::filesystem::current_path().string());
}

// A cold boot's start-up batch with nothing of it reaching the host: its screen is still drawn
// in video memory, as the laptop's would be.
void run_start_up_batch_quietly(t1400::machine& m) {
    struct host_put_back {
        t1400::host_io& host;
        t1400::host_io kept = host;
        ~host_put_back() { host = std::move(kept); }
    } put_back{m.host};
    m.host.write_stdout = nullptr;
    m.host.read_key = nullptr;
    t1400::run_start_up_batch(m);
}

enum class start_up { shown, quiet };

std::function<void()> waiting_line(const char* program) {
    return [program] { std::fprintf(stderr, "%s: waiting for another run of this machine to finish\n", program); };
}

// A view does not wait for a run, and says so, as what it shows may be behind.
void tell_if_held(const char* program, const std::string& image_path) {
    if (t1400::image_in_use(image_path))
        std::fprintf(stderr, "%s: another run holds this machine; showing its last saved image\n", program);
}

int run_machine(const char* program, bool fresh, const kept_settings_change& change_kept,
                const std::function<int(t1400::machine&)>& work, screen_view view, bool traced = false,
                start_up shown = start_up::shown, const scripted_keyboard& keys = {}) {
    // Past a file size limit a write then fails as a full disk's does, and the save says so.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        auto m = machine_of_host_settings();
        t1400::image_session image(m->settings.image_path, waiting_line(program));
        t1400::remove_stale_snapshot_temporaries(m->settings.image_path);
        bool cold = fresh;
        if (fresh)
            image.start_fresh(*m);
        else
            cold = image.load(*m) == t1400::image_found::absent;
        if (change_kept) change_kept(m->kept, cold);
        settle_settings(*m);
        if (traced) m->settings.trace_dos = true;  // on stderr, unless a trace file is set
        if (cold)
            t1400::cold_boot(*m);
        else
            t1400::set_ticks_from_clock(*m);  // the BIOS counted on while the machine was put away
        host_console console(*m, view, keys ? keys(*m) : key_source{});
        const trace_file trace = open_trace(*m);
        equip_machine(*m);
        int result = exit_status::never_ran;
        try {
            if (cold && shown == start_up::quiet)
                run_start_up_batch_quietly(*m);
            else if (cold)
                t1400::run_start_up_batch(*m);
            result = work(*m);
        } catch (const t1400::shell_cut_off& cut_off) {
            // The machine is as the resident handler left it: kept, as every other run's is.
            m->host.write_stderr(std::string(program) + ": " + cut_off.what() + "\n");
        }
        // What ran had only part of its input: a script must not take that for success.
        if (const auto& refusal = console.input_refusal()) {
            m->host.write_stderr(std::string(program) + ": " + *refusal + "; the input ended before that line\n");
            result = exit_status::command_line;
        }
        image.save(*m);
        return result;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return exit_status::host_error;
    }
}

}  // namespace

int with_machine(const char* program, bool fresh, const std::function<int(t1400::machine&)>& work, screen_view view,
                 const scripted_keyboard& keys) {
    return run_machine(program, fresh, {}, work, view, false, start_up::shown, keys);
}

int with_machine_started_quietly(const char* program, const std::function<int(t1400::machine&)>& work) {
    return run_machine(program, false, {}, work, screen_view::stream, false, start_up::quiet);
}

int with_machine_traced(const char* program, const std::function<int(t1400::machine&)>& work,
                        const scripted_keyboard& keys) {
    return run_machine(program, false, {}, work, screen_view::stream, true, start_up::shown, keys);
}

int with_kept_settings_changed(const char* program, const kept_settings_change& change) {
    return run_machine(
        program, false, change, [](t1400::machine&) { return 0; }, screen_view::stream, false, start_up::quiet);
}

int with_saved_machine(const char* program, const std::function<int(const t1400::machine&)>& work) {
    try {
        auto m = machine_of_host_settings();
        tell_if_held(program, m->settings.image_path);
        const bool absent = t1400::load_image(*m, m->settings.image_path) == t1400::image_found::absent;
        settle_settings(*m);
        if (absent) t1400::cold_boot(*m);
        return work(*m);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return exit_status::host_error;
    }
}

int with_image_locked(const char* program,
                      const std::function<int(t1400::image_session& image, t1400::machine& m)>& work) {
    try {
        auto m = machine_of_host_settings();
        t1400::image_session image(m->settings.image_path, waiting_line(program));
        t1400::remove_stale_snapshot_temporaries(m->settings.image_path);
        return work(image, *m);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return exit_status::host_error;
    }
}

int with_image_path(const char* program, const std::function<int(const std::string& image_path)>& work) {
    try {
        const auto m = machine_of_host_settings();
        tell_if_held(program, m->settings.image_path);
        return work(m->settings.image_path);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return exit_status::host_error;
    }
}

namespace {

// What the machine shows as the cause, and the way out, when it is the machine's own state.
std::string trouble_clause(const t1400::machine& m, bool reached_dos) {
    const std::string trouble = t1400::exec_trouble(m, reached_dos);
    return trouble.empty() ? "" : ": " + trouble + "; 't1400 reset' starts afresh";
}

// Who holds the memory DOS lacked, when a resident program holds some.
std::string holder_clause(const t1400::machine& m) {
    const auto holder = t1400::largest_resident_program(m);
    if (!holder) return "";
    return t1400::formatted(
        ": the resident program %s (PSP %04X) holds %u bytes of conventional memory; 't1400 "
        "reset' starts afresh",
        holder->name.c_str(), unsigned{holder->psp}, unsigned{holder->paragraphs * 16});
}

int not_started(const char* program, const t1400::machine& m, const std::string& name, std::uint16_t error) {
    const bool no_memory = error == t1400::dos_error::not_enough_memory;
    std::string trouble = trouble_clause(m, true);
    if (trouble.empty() && no_memory) trouble = holder_clause(m);
    std::fprintf(stderr, "%s: DOS could not start %s (DOS error %u%s)%s\n", program, name.c_str(), unsigned{error},
                 no_memory ? ": not enough free memory" : "", trouble.c_str());
    return exit_status::not_started;
}

// Exec came back without an error, yet started nothing: the call never reached DOS.
int never_ran(const char* program, const t1400::machine& m, const std::string& name) {
    std::fprintf(stderr, "%s: %s never ran%s\n", program, name.c_str(), trouble_clause(m, false).c_str());
    return exit_status::never_ran;
}

// It started, but a resident INT 21h handler kept its later calls, its exit among them, from DOS.
int calls_lost(const char* program, const t1400::machine& m, const std::string& name) {
    std::fprintf(stderr, "%s: %s started, but its calls stopped reaching DOS%s\n", program, name.c_str(),
                 trouble_clause(m, false).c_str());
    return exit_status::never_ran;
}

int status_of_ending(const char* program, const t1400::machine& m, const std::string& name, std::uint8_t code) {
    if (m.last_ending.stopped == t1400::stop_cause::exit_lost) return calls_lost(program, m, name);
    return exit_status::of_program(code, m.last_ending);
}

}  // namespace

int run_dos_program(const char* program, t1400::machine& m, const std::string& program_path, const std::string& tail) {
    m.last_ending = {};
    const std::uint64_t started_before = m.programs_started;
    const auto code = t1400::run_from_shell(m, program_path, tail);
    if (!code.ok()) return not_started(program, m, program_path, code.error());
    if (m.programs_started == started_before) return never_ran(program, m, program_path);
    return status_of_ending(program, m, program_path, *code);
}

int run_shell_command(const char* program, t1400::machine& m, const std::string& word, const std::string& tail) {
    m.last_ending = {};
    const std::uint64_t started_before = m.programs_started;
    const t1400::shell_run run = t1400::run_command_from_shell(m, word, tail);
    if (!run.found) {
        std::fprintf(stderr,
                     "%s: no program %s: no .COM, .EXE or .BAT file of that name in the current directory or along "
                     "PATH\n",
                     program, word.c_str());
        return exit_status::not_found;
    }
    if (!run.started) return not_started(program, m, word, run.error);
    if (!run.batch && m.programs_started == started_before) return never_ran(program, m, word);
    return status_of_ending(program, m, word, run.code);
}

}  // namespace app
