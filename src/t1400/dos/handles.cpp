#include "t1400/dos/handles.h"

#include "t1400/bios/video.h"
#include "t1400/machine.h"

namespace t1400 {

std::vector<sft_entry> fresh_system_file_table() {
    std::vector<sft_entry> table(3);
    table[0] = {open_kind::console, 3, "CON", nullptr};  // stdin, stdout, stderr of the first shell
    table[1] = {open_kind::null_device, 1, "AUX", nullptr};
    table[2] = {open_kind::null_device, 1, "PRN", nullptr};
    return table;
}

sft_entry* entry_of_handle(machine& m, segment_t psp, std::uint16_t handle) {
    if (handle >= jft_size) return nullptr;
    const std::uint8_t index = m.mem.read8(psp, static_cast<offset_t>(psp_jft + handle));
    if (index == jft_unused || index >= m.system_file_table.size()) return nullptr;
    sft_entry& entry = m.system_file_table[index];
    return entry.references == 0 ? nullptr : &entry;
}

std::uint8_t open_sft_entry(machine& m, sft_entry entry) {
    entry.references = 1;
    for (std::size_t i = 0; i < m.system_file_table.size(); ++i) {
        if (m.system_file_table[i].references == 0) {
            m.system_file_table[i] = std::move(entry);
            return static_cast<std::uint8_t>(i);
        }
    }
    m.system_file_table.push_back(std::move(entry));
    return static_cast<std::uint8_t>(m.system_file_table.size() - 1);
}

dos_result<std::uint16_t> free_handle_slot(const machine& m, segment_t psp) {
    for (std::uint16_t h = 0; h < jft_size; ++h)
        if (m.mem.read8(psp, static_cast<offset_t>(psp_jft + h)) == jft_unused) return h;
    return dos_failure{dos_error::no_handles};
}

void close_handle(machine& m, segment_t psp, std::uint16_t handle) {
    sft_entry* entry = entry_of_handle(m, psp, handle);
    if (entry && --entry->references == 0) entry->file.reset();
    m.mem.write8(psp, static_cast<offset_t>(psp_jft + handle), jft_unused);
}

void console_write(machine& m, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) video_tty_output(m, bytes[i]);
}

}  // namespace t1400
