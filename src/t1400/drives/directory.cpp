#include "t1400/drives/directory.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "t1400/dos/dos_vars.h"
#include "t1400/drives/drive.h"
#include "t1400/drives/host_folder.h"
#include "t1400/drives/open_files.h"
#include "t1400/drives/system_drive.h"
#include "t1400/machine_clock.h"

namespace t1400 {

namespace {

bool is_separator(char ch) { return ch == '\\' || ch == '/'; }

// A C: path's host directory, and the entry its name names there, if any.
struct host_location {
    host_directory directory;
    fcb_name name;
    std::optional<directory_entry> entry;
};

dos_result<host_location> locate_on_host(const machine& m, const dos_path& path, std::uint16_t bad_name_error) {
    if (path.name.empty()) return dos_failure{dos_error::path_not_found};
    auto directory = open_host_directory(host_root(m), path.directories);
    if (!directory.ok()) return directory.failure();
    const auto name = component_to_fcb(path.name, false);
    if (!name || path.name == "." || path.name == "..") return dos_failure{bad_name_error};
    auto entry = find_host_entry(*directory, *name);
    return host_location{std::move(*directory), *name, std::move(entry)};
}

dos_result<host_location> locate_existing_on_host(const machine& m, const dos_path& path) {
    auto location = locate_on_host(m, path, dos_error::file_not_found);
    if (location.ok() && !location->entry) return dos_failure{dos_error::file_not_found};
    return location;
}

// The file of A: a path names: error 3 without its directory, 2 without the file itself, 5
// for a directory, as on C:.
dos_result<const system_file*> locate_on_system_drive(const machine& m, const dos_path& path) {
    if (path.name.empty() || !list_system_directory(m.drives, path.directories))
        return dos_failure{dos_error::path_not_found};
    const auto name = component_to_fcb(path.name, false);
    if (const system_file* file = name ? system_file_at(m.drives, path.directories, *name) : nullptr) return file;
    std::vector<std::string> below = path.directories;
    if (name) below.push_back(fcb_to_text(*name));
    if (name && list_system_directory(m.drives, below)) return dos_failure{dos_error::access_denied};  // a directory
    return dos_failure{dos_error::file_not_found};
}

std::int64_t modification_ns(const host_directory& directory) {
    struct stat status {};
    if (::fstat(directory.fd(), &status) != 0) return -1;
    return std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

// The listing of a search going on in the path's directory, if it is still up to date.
directory_listing* search_in(machine& m, const dos_path& path) {
    search_cache& last = m.drives.last_search;
    if (!last.listing || last.drive != path.drive || last.directory != directory_text(path.directories)) return nullptr;
    return last.listing->current() ? last.listing.get() : nullptr;
}

// A change to an existing entry: A: and a read-only C: refuse it, C: makes it with `change`.
template <typename Change>
dos_result<> change_entry(machine& m, const dos_path& path, bool removes, Change change) {
    if (path.drive == drive_a) {
        const auto entry = find_entry(m, path);
        if (!entry.ok()) return entry.failure();
        const bool kept = removes && (entry->attributes & (attribute::read_only | attribute::directory));
        return dos_failure{kept ? dos_error::access_denied : dos_error::write_protected};
    }
    auto location = locate_existing_on_host(m, path);
    if (!location.ok()) return location.failure();
    if (m.settings.drive_c_read_only) {
        const bool kept = removes && (location->entry->attributes & (attribute::read_only | attribute::directory));
        return dos_failure{kept ? dos_error::access_denied : dos_error::write_protected};
    }
    directory_listing* search = search_in(m, path);
    const dos_result<> changed = change(location->directory, *location->entry);
    if (search && changed.ok())
        search->changed_by_dos(location->name, removes ? std::string() : location->entry->host_name);
    return changed;
}

}  // namespace

dos_stamp dos_stamp_of(std::chrono::local_seconds when) {
    const auto day = std::chrono::floor<std::chrono::days>(when);
    const std::chrono::year_month_day date{day};
    const int year = static_cast<int>(date.year());
    if (year < 1980) return {0, 1 << 5 | 1};
    if (year > 2107) return {23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31};
    const std::chrono::hh_mm_ss time{when - day};
    return {static_cast<std::uint16_t>(time.hours().count() << 11 | time.minutes().count() << 5 |
                                       time.seconds().count() / 2),
            static_cast<std::uint16_t>((year - 1980) << 9 | static_cast<unsigned>(date.month()) << 5 |
                                       static_cast<unsigned>(date.day()))};
}

dos_stamp dos_stamp_of(std::time_t when) { return dos_stamp_of(host_standard_time(when)); }

dos_stamp stamp_now(const machine& m) {
    return dos_stamp_of(std::chrono::floor<std::chrono::seconds>(machine_time(m)));
}

void stamp_entry(directory_entry& entry, std::time_t when) {
    const dos_stamp stamp = dos_stamp_of(when);
    entry.time = stamp.time;
    entry.date = stamp.date;
}

std::time_t host_time_of(dos_stamp stamp) {
    return host_time_from_standard(wall_time_of_fields((stamp.date >> 9) + 1980, (stamp.date >> 5) & 0x0F,
                                                       stamp.date & 0x1F, stamp.time >> 11, (stamp.time >> 5) & 0x3F,
                                                       (stamp.time & 0x1F) * 2));
}

dos_result<dos_path> parse_dos_path(const machine& m, std::string_view text) {
    dos_path path;
    path.drive = current_drive(m);
    if (text.size() >= 2 && text[1] == ':') {
        const char letter = dos_upper(text[0]);
        if (letter < 'A' || letter > 'Z') return dos_failure{dos_error::path_not_found};
        path.drive = static_cast<std::uint8_t>(letter - 'A');
        text.remove_prefix(2);
    }
    const dos_drive* drive = drive_by_number(m, path.drive);
    if (!drive) return dos_failure{dos_error::path_not_found};
    if (!text.empty() && is_separator(text.front()))
        text.remove_prefix(1);
    else
        path.directories = directories_of_text(drive->current_directory);

    for (;;) {
        const auto end = std::find_if(text.begin(), text.end(), is_separator);
        const std::string_view component(text.begin(), end);
        if (end == text.end()) {
            std::transform(component.begin(), component.end(), std::back_inserter(path.name), dos_upper);
            return path;
        }
        text.remove_prefix(component.size() + 1);
        if (component == ".") continue;
        if (component == "..") {
            if (path.directories.empty()) return dos_failure{dos_error::path_not_found};
            path.directories.pop_back();
            continue;
        }
        const auto name = component_to_fcb(component, false);
        if (!name) return dos_failure{dos_error::path_not_found};
        path.directories.push_back(fcb_to_text(*name));
    }
}

std::string directory_text(const std::vector<std::string>& directories) {
    std::string text;
    for (const std::string& component : directories) text += (text.empty() ? "" : "\\") + component;
    return text;
}

std::vector<std::string> directories_of_text(std::string_view text) {
    std::vector<std::string> components;
    while (!text.empty()) {
        const std::size_t end = text.find('\\');
        components.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end == std::string_view::npos ? end : end + 1, text.size()));
    }
    return components;
}

directory_listing::directory_listing(std::vector<directory_entry> entries, std::shared_ptr<const host_directory> host)
    : entries_(std::move(entries)), host_(std::move(host)) {
    for (const directory_entry& entry : entries_)
        details_.push_back(host_ && !entry.host_name.empty() ? details::pending : details::present);
    if (host_) host_changed_ns_ = modification_ns(*host_);
}

bool directory_listing::current() const { return !host_ || modification_ns(*host_) == host_changed_ns_; }

void directory_listing::changed_by_dos(const fcb_name& name, const std::string& host_name) {
    if (!host_) return;
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const directory_entry& e) { return e.name == name; });
    const auto index = static_cast<std::size_t>(found - entries_.begin());
    if (found == entries_.end() && !host_name.empty()) {
        entries_.push_back({name, 0, 0, 0, 0, host_name});
        details_.push_back(details::pending);
    } else if (found != entries_.end()) {
        found->host_name = host_name;
        details_[index] = host_name.empty() ? details::gone : details::pending;
    }
    host_changed_ns_ = modification_ns(*host_);
}

const directory_entry* directory_listing::entry(std::size_t index) {
    if (details_[index] == details::pending) {
        auto whole = host_entry_details(*host_, entries_[index]);
        details_[index] = whole ? details::present : details::gone;
        if (whole) entries_[index] = std::move(*whole);
    }
    return details_[index] == details::present ? &entries_[index] : nullptr;
}

dos_result<directory_listing> list_directory(machine& m, std::uint8_t drive,
                                             const std::vector<std::string>& directories) {
    if (drive == drive_a) {
        auto entries = list_system_directory(m.drives, directories);
        if (!entries) return dos_failure{dos_error::path_not_found};
        return directory_listing(std::move(*entries), nullptr);
    }
    if (drive != drive_c) return dos_failure{dos_error::path_not_found};
    auto opened = open_host_directory(host_root(m), directories);
    if (!opened.ok()) return opened.failure();
    auto directory = std::make_shared<const host_directory>(std::move(*opened));
    std::vector<directory_entry> entries =
        directories.empty() ? std::vector<directory_entry>{} : host_dot_entries(*directory);
    std::vector<directory_entry> named = list_host_names(*directory);
    std::move(named.begin(), named.end(), std::back_inserter(entries));
    return directory_listing(std::move(entries), std::move(directory));
}

dos_result<directory_entry> find_entry(machine& m, const dos_path& path) {
    if (path.name.empty()) return dos_failure{dos_error::path_not_found};
    auto listing = list_directory(m, path.drive, path.directories);
    if (!listing.ok()) return listing.failure();
    const auto name = component_to_fcb(path.name, false);
    for (std::size_t i = 0; name && i < listing->size(); ++i)
        if (listing->name(i) == *name)
            if (const directory_entry* entry = listing->entry(i)) return *entry;
    return dos_failure{dos_error::file_not_found};
}

dos_result<std::shared_ptr<open_file_data>> open_file(machine& m, const dos_path& path, access_mode mode) {
    if (path.drive == drive_a) {
        const auto file = locate_on_system_drive(m, path);
        if (!file.ok()) return file.failure();
        if (mode != access_mode::read && ((*file)->attributes & attribute::read_only))
            return dos_failure{dos_error::access_denied};
        return system_open_file((*file)->bytes, mode);
    }
    auto location = locate_existing_on_host(m, path);
    if (!location.ok()) return location.failure();
    return open_host_file(location->directory, *location->entry, mode, m.settings.drive_c_read_only);
}

dos_result<std::shared_ptr<open_file_data>> create_file(machine& m, const dos_path& path, std::uint8_t attributes,
                                                        bool replace) {
    if (attributes & (attribute::volume_label | attribute::directory)) return dos_failure{dos_error::access_denied};
    if (path.drive == drive_a) {
        if (!list_system_directory(m.drives, path.directories)) return dos_failure{dos_error::path_not_found};
        const auto existing = find_entry(m, path);
        if (existing.ok() && !replace) return dos_failure{dos_error::file_exists};
        if (existing.ok() && (existing->attributes & (attribute::read_only | attribute::directory)))
            return dos_failure{dos_error::access_denied};
        return dos_failure{dos_error::write_protected};
    }
    auto location = locate_on_host(m, path, dos_error::path_not_found);
    if (!location.ok()) return location.failure();
    if (location->entry && !replace) return dos_failure{dos_error::file_exists};
    if (m.settings.drive_c_read_only) {
        const bool kept =
            location->entry && (location->entry->attributes & (attribute::read_only | attribute::directory));
        return dos_failure{kept ? dos_error::access_denied : dos_error::write_protected};
    }
    directory_listing* search = search_in(m, path);
    auto file = create_host_file(location->directory, location->name, location->entry ? &*location->entry : nullptr,
                                 attributes);
    if (search && file.ok())
        search->changed_by_dos(location->name,
                               location->entry ? location->entry->host_name : fcb_to_text(location->name));
    return file;
}

dos_result<> delete_file(machine& m, const dos_path& path) { return change_entry(m, path, true, delete_host_file); }

dos_result<> set_file_attributes(machine& m, const dos_path& path, std::uint8_t attributes) {
    return change_entry(m, path, false, [&](const host_directory& directory, const directory_entry& entry) {
        return set_host_attributes(directory, entry, attributes);
    });
}

std::optional<std::vector<std::string>> directory_named(const dos_path& path) {
    std::vector<std::string> directories = path.directories;
    if (path.name == "..") {
        if (directories.empty()) return std::nullopt;
        directories.pop_back();
    } else if (!path.name.empty() && path.name != ".") {
        const auto name = component_to_fcb(path.name, false);
        if (!name) return std::nullopt;
        directories.push_back(fcb_to_text(*name));
    }
    return directories;
}

dos_result<> make_directory(machine& m, const dos_path& path) {
    if (path.drive == drive_a) {
        if (!list_system_directory(m.drives, path.directories)) return dos_failure{dos_error::path_not_found};
        return dos_failure{find_entry(m, path).ok() ? dos_error::access_denied : dos_error::write_protected};
    }
    auto location = locate_on_host(m, path, dos_error::path_not_found);
    if (!location.ok()) return location.failure();
    if (location->entry) return dos_failure{dos_error::access_denied};
    if (m.settings.drive_c_read_only) return dos_failure{dos_error::write_protected};
    directory_listing* search = search_in(m, path);  // before the change leaves it out of date
    dos_result<> made = make_host_directory(location->directory, location->name);
    if (made.ok() && search) search->changed_by_dos(location->name, fcb_to_text(location->name));
    return made;
}

dos_result<> remove_directory(machine& m, const dos_path& path) {
    const auto directories = directory_named(path);
    if (!directories) return dos_failure{dos_error::path_not_found};
    if (directories->empty()) return dos_failure{dos_error::access_denied};
    if (directory_text(*directories) == drive_by_number(m, path.drive)->current_directory)
        return dos_failure{dos_error::current_directory};
    if (path.drive == drive_a)
        return dos_failure{list_system_directory(m.drives, *directories) ? dos_error::access_denied
                                                                         : dos_error::path_not_found};
    dos_path parent{path.drive, *directories, directories->back()};
    parent.directories.pop_back();
    auto location = locate_on_host(m, parent, dos_error::path_not_found);
    if (!location.ok()) return location.failure();
    if (!location->entry || !(location->entry->attributes & attribute::directory))
        return dos_failure{dos_error::path_not_found};
    if (m.settings.drive_c_read_only) return dos_failure{dos_error::write_protected};
    directory_listing* search = search_in(m, parent);
    dos_result<> removed = remove_host_directory(location->directory, *location->entry);
    if (removed.ok() && search) search->changed_by_dos(location->name, {});
    return removed;
}

dos_result<> rename_entry(machine& m, const dos_path& from, const dos_path& to) {
    if (from.drive != to.drive) return dos_failure{dos_error::not_same_device};
    if (from.drive == drive_a) {
        const auto entry = find_entry(m, from);
        if (!entry.ok()) return entry.failure();
        if (!list_system_directory(m.drives, to.directories)) return dos_failure{dos_error::path_not_found};
        return dos_failure{find_entry(m, to).ok() ? dos_error::access_denied : dos_error::write_protected};
    }
    auto old_location = locate_existing_on_host(m, from);
    if (!old_location.ok()) return old_location.failure();
    auto new_location = locate_on_host(m, to, dos_error::path_not_found);
    if (!new_location.ok()) return new_location.failure();
    const directory_entry& entry = *old_location->entry;
    // A directory keeps its parent: moved elsewhere it could land inside itself.
    const bool moves_directory = (entry.attributes & attribute::directory) && from.directories != to.directories;
    if (new_location->entry || moves_directory) return dos_failure{dos_error::access_denied};
    if (m.settings.drive_c_read_only) return dos_failure{dos_error::write_protected};
    directory_listing* search_from = search_in(m, from);
    directory_listing* search_to = search_in(m, to);
    dos_result<> renamed =
        rename_host_entry(old_location->directory, entry, new_location->directory, new_location->name);
    if (!renamed.ok()) return renamed;
    if (search_from) search_from->changed_by_dos(old_location->name, {});
    if (search_to) search_to->changed_by_dos(new_location->name, fcb_to_text(new_location->name));
    return {};
}

}  // namespace t1400
