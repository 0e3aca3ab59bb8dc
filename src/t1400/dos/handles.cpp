#include "t1400/dos/handles.h"

#include "t1400/dos/dos_vars.h"
#include "t1400/dos/port_devices.h"
#include "t1400/dos/psp.h"
#include "t1400/drives/directory.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

using layout::dos_data_segment;
using layout::dos_file_tables_segment;

constexpr unsigned most_entries = 255;  // JFT bytes name 0-254; FFh is a free slot
constexpr offset_t first_block_pointer = layout::list_of_lists + 0x04;

struct far_pointer {
    segment_t segment = 0;
    offset_t offset = 0;
};

far_pointer read_far(const memory& mem, linear_t at) { return {mem.read16(at + 2), mem.read16(at)}; }

void write_far(memory& mem, linear_t at, far_pointer pointer) {
    mem.write16(at, pointer.offset);
    mem.write16(at + 2, pointer.segment);
}

// In DOS's file tables segment: where entry `index` keeps the directory of its file.
offset_t directory_offset(std::uint8_t index) {
    return static_cast<offset_t>(layout::open_file_directories + index * layout::open_file_directory_size);
}

host_file_slot& slot_of(machine& m, std::uint8_t index) {
    if (m.host_files.size() <= index) m.host_files.resize(index + 1u);
    return m.host_files[index];
}

// An entry's name field, 11 bytes in FCB form ("PRN        "; blanks for the host's output).
std::string entry_name(const memory& mem, linear_t at) {
    std::string name(11, ' ');
    for (offset_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>(mem.read8(at + sft::name + i));
    return name;
}

open_kind kind_of(machine& m, std::uint8_t index, linear_t at) {
    if (slot_of(m, index).host_stdout) return open_kind::host_stdout;
    const std::uint16_t info = m.mem.read16(at + sft::device_info);
    if (!(info & device_info::device)) return open_kind::file;
    if (info & (device_info::console_input | device_info::console_output)) return open_kind::console;
    if (const auto port = port_of_device_name(entry_name(m.mem, at)))
        return *port == port_device::auxiliary ? open_kind::auxiliary : open_kind::printer;
    return open_kind::null_device;
}

// The header DOS keeps for the character device an entry names, which the entry points at, as
// DOS 3.30's points at its driver's (a print spooler asks for its printer's by INT 2Fh 0106h).
// CON has none here.
std::optional<offset_t> device_header_of(const std::string& fcb_name) {
    if (const auto port = port_of_device_name(fcb_name)) return port_device_header(*port);
    if (fcb_name.starts_with("NUL ")) return layout::dos_nul_device;
    return std::nullopt;
}

void write_entry_fields(machine& m, linear_t at, const sft_opening& opening, std::uint16_t references) {
    for (offset_t i = 0; i < sft::entry_size; ++i) m.mem.write8(at + i, 0);
    m.mem.write16(at + sft::references, references);
    m.mem.write16(at + sft::open_mode, opening.mode);
    m.mem.write8(at + sft::attribute, opening.attributes);
    m.mem.write16(at + sft::device_info, opening.device_info);
    if (opening.device_info & device_info::device)
        if (const auto header = device_header_of(opening.name))
            write_far(m.mem, at + sft::device, {layout::dos_data_segment, *header});
    m.mem.write16(at + sft::time, opening.stamp.time);
    m.mem.write16(at + sft::date, opening.stamp.date);
    write32(m.mem, at + sft::size, opening.size);
    if (opening.file) write32(m.mem, at + sft::place, opening.file->identity());
    for (offset_t i = 0; i < 11; ++i)
        m.mem.write8(at + sft::name + i, i < opening.name.size() ? static_cast<std::uint8_t>(opening.name[i]) : ' ');
    m.mem.write16(at + sft::owner, current_psp(m));
}

sft_opening device_opening(const char* name, std::uint16_t info, dos_stamp stamp) {
    sft_opening opening;
    opening.mode = 2;
    opening.device_info = info;
    opening.name = name;
    opening.stamp = stamp;
    return opening;
}

// The open file behind a file entry: this run's, or the one its drive, directory and name give
// again if it is still the same file. One that is gone, or replaced by another of its name,
// stays gone for the entry.
dos_result<open_file_data*> file_of(machine& m, const sft_entry& entry) {
    host_file_slot& slot = slot_of(m, entry.index);
    if (slot.file) return slot.file.get();
    if (slot.vanished) return dos_failure{dos_error::access_denied};
    fcb_name name;
    for (offset_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>(m.mem.read8(entry.at + sft::name + i));
    dos_path path;
    path.drive = static_cast<std::uint8_t>(m.mem.read16(entry.at + sft::device_info) & device_info::drive_bits);
    path.directories = directories_of_text(read_asciiz(m.mem, dos_file_tables_segment, directory_offset(entry.index),
                                                       layout::open_file_directory_size - 1));
    path.name = fcb_to_text(name);
    const auto mode = static_cast<access_mode>(m.mem.read16(entry.at + sft::open_mode) & 0x03);
    dos_result<std::shared_ptr<open_file_data>> file = dos_failure{dos_error::file_not_found};
    if (mode <= access_mode::read_write && !path.name.empty()) file = open_file(m, path, mode);
    if (!file.ok() || (*file)->identity() != read32(m.mem, entry.at + sft::place)) {
        slot.vanished = true;
        return dos_failure{dos_error::access_denied};
    }
    slot.file = std::move(*file);
    return slot.file.get();
}

// The handle table of a process, as its PSP points at it (67h may have moved it).
linear_t jft_address(const machine& m, segment_t psp) {
    const far_pointer table = read_far(m.mem, to_linear(psp, psp::handle_table));
    return to_linear(table.segment, table.offset);
}

}  // namespace

std::uint16_t handle_count(const machine& m, segment_t psp) { return m.mem.read16(psp, psp::handle_count); }

void build_system_file_table(machine& m, unsigned files) {
    const linear_t first = to_linear(dos_data_segment, layout::dos_first_sft_block);
    const linear_t second = to_linear(dos_file_tables_segment, layout::dos_second_sft_block);
    write_far(m.mem, to_linear(dos_data_segment, first_block_pointer), {dos_data_segment, layout::dos_first_sft_block});
    write_far(m.mem, first + sft::next_block, {dos_file_tables_segment, layout::dos_second_sft_block});
    m.mem.write16(first + sft::block_count, first_sft_block_entries);
    write_far(m.mem, second + sft::next_block, {0xFFFF, 0xFFFF});
    m.mem.write16(second + sft::block_count, static_cast<std::uint16_t>(files - first_sft_block_entries));
    m.host_files.clear();
    const sft_opening unused;
    for (unsigned i = 0; i < files; ++i) {
        write_entry_fields(m, *sft_entry_address(m, static_cast<std::uint8_t>(i)), unused, 0);
        m.mem.write8(dos_file_tables_segment, directory_offset(static_cast<std::uint8_t>(i)), 0);
    }
    const dos_stamp now = stamp_now(m);
    write_entry_fields(m, *sft_entry_address(m, 0), device_opening("CON        ", console_device_info, now), 3);
    write_entry_fields(m, *sft_entry_address(m, 1), device_opening("AUX        ", null_device_info, now), 1);
    write_entry_fields(m, *sft_entry_address(m, 2), device_opening("PRN        ", null_device_info, now), 1);
}

std::optional<linear_t> sft_entry_address(const machine& m, std::uint8_t index) {
    far_pointer block = read_far(m.mem, to_linear(dos_data_segment, first_block_pointer));
    unsigned before = 0;
    // As many blocks as there can be entries: a chain a program made circular ends too.
    for (unsigned blocks = 0; blocks < most_entries && block.offset != 0xFFFF; ++blocks) {
        const linear_t at = to_linear(block.segment, block.offset);
        const unsigned count = m.mem.read16(at + sft::block_count);
        if (index < before + count)
            return at + sft::header_size + static_cast<linear_t>((index - before) * sft::entry_size);
        before += count;
        if (before >= most_entries) break;
        block = read_far(m.mem, at + sft::next_block);
    }
    return std::nullopt;
}

std::optional<sft_entry> entry_of_handle(machine& m, segment_t psp, std::uint16_t handle) {
    if (handle >= handle_count(m, psp)) return std::nullopt;
    const std::uint8_t index = m.mem.read8(jft_address(m, psp) + handle);
    if (index == jft_unused) return std::nullopt;
    return entry_in_use(m, index);
}

dos_result<sft_entry> open_sft_entry(machine& m, sft_opening opening) {
    for (unsigned i = 0; i < most_entries; ++i) {
        const auto index = static_cast<std::uint8_t>(i);
        const auto at = sft_entry_address(m, index);
        if (!at) break;
        if (m.mem.read16(*at + sft::references) != 0) continue;
        write_entry_fields(m, *at, opening, 0);
        write_asciiz(m.mem, dos_file_tables_segment, directory_offset(index),
                     opening.directory.substr(0, layout::open_file_directory_size - 1));
        slot_of(m, index) = {std::move(opening.file), opening.host_stdout, false};
        return sft_entry{index, *at, kind_of(m, index, *at)};
    }
    return dos_failure{dos_error::no_handles};
}

dos_result<sft_entry> open_host_stdout_entry(machine& m, std::uint8_t drive) {
    sft_opening opening;
    opening.mode = 0x01;          // write only
    opening.device_info = drive;  // as a file of that drive written to would say
    opening.host_stdout = true;
    for (unsigned i = 0; i < most_entries; ++i) {
        const auto index = static_cast<std::uint8_t>(i);
        const auto at = sft_entry_address(m, index);
        if (!at) break;
        if (m.mem.read16(*at + sft::references) == 0) continue;
        // Only the host's output is a file entry without a name: a file opened by DOS has one.
        if (entry_name(m.mem, *at) != std::string(11, ' ') ||
            m.mem.read16(*at + sft::device_info) != opening.device_info ||
            m.mem.read16(*at + sft::open_mode) != opening.mode)
            continue;
        slot_of(m, index) = {nullptr, true, false};
        return sft_entry{index, *at, open_kind::host_stdout};
    }
    return open_sft_entry(m, std::move(opening));
}

dos_result<std::uint16_t> free_handle_slot(const machine& m, segment_t psp) {
    const linear_t table = jft_address(m, psp);
    for (std::uint16_t h = 0; h < handle_count(m, psp); ++h)
        if (m.mem.read8(table + h) == jft_unused) return h;
    return dos_failure{dos_error::no_handles};
}

void set_handle(machine& m, segment_t psp, std::uint16_t handle, const sft_entry& entry) {
    m.mem.write8(jft_address(m, psp) + handle, entry.index);
    hold_entry(m, entry);
}

bool inherited(const machine& m, const sft_entry& entry) {
    return !(m.mem.read16(entry.at + sft::open_mode) & open_no_inherit) &&
           !(entry_device_info(m, entry) & device_info::no_inherit);
}

void hold_entry(machine& m, const sft_entry& entry) {
    m.mem.write16(entry.at + sft::references, static_cast<std::uint16_t>(m.mem.read16(entry.at + sft::references) + 1));
}

// The last close of a file gives it the stamp 5701h set, or the time of the close when it was
// written, as DOS writes the directory entry then.
void release_entry(machine& m, const sft_entry& entry) {
    const auto references = static_cast<std::uint16_t>(m.mem.read16(entry.at + sft::references) - 1);
    m.mem.write16(entry.at + sft::references, references);
    if (references != 0) return;
    host_file_slot& slot = slot_of(m, entry.index);
    const std::uint16_t info = entry_device_info(m, entry);
    if (entry.kind == open_kind::file && slot.file) {
        if (info & device_info::stamp_set)
            slot.file->set_stamp(entry_stamp(m, entry));
        else if (!(info & device_info::not_written))
            slot.file->set_stamp(stamp_now(m));
    }
    slot = {};
}

void close_handle(machine& m, segment_t psp, std::uint16_t handle) {
    if (const auto entry = entry_of_handle(m, psp, handle)) release_entry(m, *entry);
    if (handle < handle_count(m, psp)) m.mem.write8(jft_address(m, psp) + handle, jft_unused);
}

std::optional<sft_entry> entry_in_use(machine& m, std::uint8_t index) {
    const auto at = sft_entry_address(m, index);
    if (!at || m.mem.read16(*at + sft::references) == 0) return std::nullopt;
    return sft_entry{index, *at, kind_of(m, index, *at)};
}

std::uint32_t entry_position(const machine& m, const sft_entry& entry) {
    return read32(m.mem, entry.at + sft::position);
}

void set_entry_position(machine& m, const sft_entry& entry, std::uint32_t position) {
    write32(m.mem, entry.at + sft::position, position);
}

std::uint32_t entry_size(const machine& m, const sft_entry& entry) { return read32(m.mem, entry.at + sft::size); }

dos_result<std::uint16_t> read_entry(machine& m, const sft_entry& entry, linear_t buffer, std::uint16_t count) {
    const auto file = file_of(m, entry);
    if (!file.ok()) return file.failure();
    const std::uint32_t position = read32(m.mem, entry.at + sft::position);
    const auto got = (*file)->read(m, buffer, count, position);
    if (got.ok()) write32(m.mem, entry.at + sft::position, position + *got);
    return got;
}

dos_result<std::uint16_t> write_entry(machine& m, const sft_entry& entry, linear_t buffer, std::uint16_t count) {
    const auto file = file_of(m, entry);
    if (!file.ok()) return file.failure();
    const std::uint32_t position = read32(m.mem, entry.at + sft::position);
    const auto put = (*file)->write(m, buffer, count, position);
    if (!put.ok()) return put;
    write32(m.mem, entry.at + sft::position, position + *put);
    write32(m.mem, entry.at + sft::size, (*file)->size());
    m.mem.write16(entry.at + sft::device_info,
                  static_cast<std::uint16_t>(entry_device_info(m, entry) & ~device_info::not_written));
    return put;
}

// DOS moves the position without looking at the file: past its end, or round below its start.
dos_result<std::uint32_t> seek_entry(machine& m, const sft_entry& entry, std::int32_t distance, std::uint8_t origin) {
    std::uint32_t base = 0;
    switch (origin) {
        case 0:
            break;
        case 1:
            base = read32(m.mem, entry.at + sft::position);
            break;
        case 2:
            base = read32(m.mem, entry.at + sft::size);
            break;
        default:
            return dos_failure{dos_error::invalid_function};
    }
    const std::uint32_t position = base + static_cast<std::uint32_t>(distance);
    write32(m.mem, entry.at + sft::position, position);
    return position;
}

std::uint16_t entry_device_info(const machine& m, const sft_entry& entry) {
    return m.mem.read16(entry.at + sft::device_info);
}

void set_entry_device_info(machine& m, const sft_entry& entry, std::uint16_t info) {
    m.mem.write16(entry.at + sft::device_info, info);
}

bool entry_at_end(const machine& m, const sft_entry& entry) {
    return read32(m.mem, entry.at + sft::position) >= read32(m.mem, entry.at + sft::size);
}

dos_result<> commit_entry(machine& m, const sft_entry& entry) {
    if (entry.kind != open_kind::file) return {};
    const auto file = file_of(m, entry);
    if (!file.ok()) return file.failure();
    return (*file)->commit();
}

dos_stamp entry_stamp(const machine& m, const sft_entry& entry) {
    return {m.mem.read16(entry.at + sft::time), m.mem.read16(entry.at + sft::date)};
}

void set_entry_stamp(machine& m, const sft_entry& entry, dos_stamp stamp) {
    m.mem.write16(entry.at + sft::time, stamp.time);
    m.mem.write16(entry.at + sft::date, stamp.date);
    if (entry.kind == open_kind::file)
        m.mem.write16(entry.at + sft::device_info,
                      static_cast<std::uint16_t>(entry_device_info(m, entry) | device_info::stamp_set));
}

// The CON device writes each character through INT 29h, as DOS's does, so that a resident
// program watching the screen's output sees it.
void console_write(machine& m, const std::uint8_t* bytes, std::size_t count) {
    // A handler that DOS ended the caller in, or that cut the primary shell off, ends the output.
    const segment_t caller = current_psp(m);
    for (std::size_t i = 0; i < count && current_psp(m) == caller && !m.shell_handler_failed; ++i) {
        if (m.host.console_to_stdout && m.host.write_stdout)
            m.host.write_stdout(std::string_view(reinterpret_cast<const char*>(bytes + i), 1));
        cpu_regs r;
        r.set_al(bytes[i]);
        raise_interrupt(m, 0x29, r);
    }
}

}  // namespace t1400
