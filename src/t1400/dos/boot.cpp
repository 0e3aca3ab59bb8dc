// A cold boot: what the BIOS and MS-DOS 3.30 leave on a laptop with no CONFIG.SYS, its arena
// running up to the end of the conventional RAM it has (640 KB, or 512 or 256 KB).
#include <cstring>
#include <fstream>

#include "t1400/bios/clock.h"
#include "t1400/bios/graphics_text.h"
#include "t1400/bios/standby.h"
#include "t1400/bios/video.h"
#include "t1400/dos/arena.h"
#include "t1400/dos/dos_tables.h"
#include "t1400/dos/dos_vars.h"
#include "t1400/dos/port_devices.h"
#include "t1400/dos/psp.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

using namespace layout;

constexpr std::uint8_t iret = 0xCF;
// As the system disk's start-up file leaves it; the closing zero follows.
constexpr char master_environment[] = "PATH=A:\\;A:\\DOS;A:\\SAMPLES\0COMSPEC=A:\\COMMAND.COM\0";
constexpr segment_t shell_environment = boot_shell_psp + boot_shell_paragraphs + 1;  // 0E63h

void set_vector(memory& mem, unsigned vector, segment_t segment, offset_t offset) {
    mem.write16(0, static_cast<offset_t>(4 * vector), offset);
    mem.write16(0, static_cast<offset_t>(4 * vector + 2), segment);
}

void power_on_memory(machine& m) {
    m.mem.power_on(conventional_end_of(m.settings.memory_kb));
    for (linear_t a = 0; a < to_linear(m.mem.conventional_end(), 0); ++a) m.mem.write8(a, 0);
    const linear_t upper = to_linear(upper_ram_segment, 0);
    if (m.settings.upper_ram == upper_ram_content::zeros)
        for (linear_t a = upper; a < upper + upper_ram_size; ++a) m.mem.write8(a, 0);
    if (m.settings.upper_ram == upper_ram_content::file) {
        std::ifstream in(m.settings.upper_ram_file, std::ios::binary);
        std::vector<char> bytes(upper_ram_size);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            m.mem.write8(upper + static_cast<linear_t>(i),
                         static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]));
    }
}

void build_rom(machine& m) {
    std::vector<std::uint8_t> stubs(4 * 256 + 4, 0);
    for (unsigned v = 0; v < 256; ++v) stubs[4 * v] = iret;
    m.mem.load_rom(to_linear(bios_segment, bios_stub_base), stubs);
    const std::uint8_t return_trap[] = {iret};
    m.mem.load_rom(to_linear(bios_segment, bios_return_trap), return_trap);
    m.mem.load_rom(to_linear(bios_segment, bios_graphics_font), rom_font);
    const char date[] = "01/15/88";
    m.mem.load_rom(0xFFFF5, {reinterpret_cast<const std::uint8_t*>(date), 8});
    const std::uint8_t model[] = {0xFF};
    m.mem.load_rom(0xFFFFE, model);
}

void build_vector_table(machine& m) {
    for (unsigned v = 0x00; v <= 0x1F; ++v) set_vector(m.mem, v, bios_segment, bios_stub(v));
    set_vector(m.mem, 0x1D, bios_segment, 0xF0A4);  // video parameter table
    set_vector(m.mem, 0x1E, 0x0000, 0x0522);        // diskette parameters, copied low by DOS
    set_vector(m.mem, 0x1F, 0x0000, 0x0000);
    set_vector(m.mem, 0x00, dos_code_segment, dos_stub(0x00));
    for (unsigned v = 0x20; v <= 0x3F; ++v) set_vector(m.mem, v, dos_code_segment, dos_stub(v));
    for (unsigned v : shell_vectors) set_vector(m.mem, v, boot_shell_psp, shell_stub(v));
    // 30h and 31h hold the far jump of the CP/M-style CALL 5 entry instead of vectors.
    m.mem.write8(0, 0xC0, 0xEA);
    m.mem.write16(0, 0xC1, dos_stub(0x21));
    m.mem.write16(0, 0xC3, dos_code_segment);
    for (unsigned v = 0x40; v <= 0xFF; ++v) set_vector(m.mem, v, 0, 0);
    for (offset_t v = 0; v < 0x40; ++v) m.mem.write8(dos_code_segment, static_cast<offset_t>(4 * v), iret);
}

void build_bios_data(machine& m) {
    for (offset_t i = 0; i < 0x100; ++i) m.mem.write8(bios_data_segment, i, 0);
    m.mem.write16(bios_data_segment, bda_equipment, 0x0061);  // two diskette drives, 80x25 colour
    m.mem.write16(bios_data_segment, bda_memory_kb,
                  static_cast<std::uint16_t>(kilobytes_below(m.mem.conventional_end())));
    m.mem.write16(bios_data_segment, bda_key_buffer_head, default_key_buffer_start);  // empty
    m.mem.write16(bios_data_segment, bda_key_buffer_tail, default_key_buffer_start);
    m.mem.write16(bios_data_segment, bda_key_buffer_start, default_key_buffer_start);
    m.mem.write16(bios_data_segment, bda_key_buffer_end, default_key_buffer_end);
    video_power_on(m);
    bios_standby_power_on(m);
    printer_power_on(m);
}

void build_dos_data(machine& m) {
    memory& mem = m.mem;
    mem.write16(dos_data_segment, first_mcb_word, boot_first_mcb);
    mem.write16(dos_data_segment, static_cast<offset_t>(list_of_lists - 0x0C), 3);  // sharing retry count
    mem.write16(dos_data_segment, static_cast<offset_t>(list_of_lists - 0x0A), 1);  // sharing retry delay
    mem.write16(dos_data_segment, static_cast<offset_t>(list_of_lists + 0x10), 512);
    mem.write8(dos_data_segment, static_cast<offset_t>(list_of_lists + 0x20), 3);  // block devices: A:, B:, C:
    mem.write8(dos_data_segment, static_cast<offset_t>(list_of_lists + 0x21), 5);  // LASTDRIVE=E
    const offset_t nul = dos_nul_device;
    mem.write16(dos_data_segment, nul, 0xFFFF);
    mem.write16(dos_data_segment, static_cast<offset_t>(nul + 2), 0xFFFF);
    mem.write16(dos_data_segment, static_cast<offset_t>(nul + 4), 0x8004);
    write_text(mem, dos_data_segment, static_cast<offset_t>(nul + 10), "NUL     ");
    // The block device driver of the drives: last in its chain, three units (A:, B:, C:).
    mem.write16(dos_data_segment, dos_disk_device, 0xFFFF);
    mem.write16(dos_data_segment, static_cast<offset_t>(dos_disk_device + 2), 0xFFFF);
    mem.write16(dos_data_segment, static_cast<offset_t>(dos_disk_device + 4), 0x0800);  // removable media
    mem.write8(dos_data_segment, static_cast<offset_t>(dos_disk_device + 10), 3);
    mem.write8(dos_data_segment, dos_switch_character, '/');
    mem.write8(dos_data_segment, dos_device_prefix, 0xFF);  // CON works as well as \DEV\CON
    mem.write8(dos_data_segment, dos_critical_error_drive, 0xFF);

    set_current_psp(m, boot_shell_psp);
    mem.write8(dos_data_segment, dos_strategy, 0);
    // The start-up file makes the user's own drive current.
    mem.write8(dos_data_segment, dos_current_drive, drive_by_number(m, drive_c) ? drive_c : drive_a);
    set_current_dta(m, boot_shell_psp, psp::tail);
    build_drive_parameter_blocks(m);
    build_country_tables(m);
    write_port_device_headers(mem);
}

void build_arena(machine& m) {
    const segment_t config = boot_first_mcb;
    const segment_t shell = static_cast<segment_t>(config + boot_config_paragraphs + 1);
    const segment_t environment = static_cast<segment_t>(shell + boot_shell_paragraphs + 1);
    const segment_t free_block = static_cast<segment_t>(environment + boot_shell_environment_paragraphs + 1);
    write_mcb(m.mem, config, mcb_more, owner_dos, boot_config_paragraphs);
    write_mcb(m.mem, shell, mcb_more, boot_shell_psp, boot_shell_paragraphs);
    write_mcb(m.mem, environment, mcb_more, boot_shell_psp, boot_shell_environment_paragraphs);
    write_mcb(m.mem, free_block, mcb_last, owner_free,
              static_cast<std::uint16_t>(m.mem.conventional_end() - free_block - 1));
}

// The primary COMMAND.COM: its own parent, its handlers for 22h-24h and 2Eh, its master
// environment written by itself (so without the count word and path that exec adds).
void build_primary_shell(machine& m) {
    memory& mem = m.mem;
    const segment_t psp = boot_shell_psp;
    write_fixed_psp_fields(mem, psp);
    mem.write16(psp, psp::memory_top, mem.conventional_end());
    for (unsigned i = 0; i < 3; ++i) {
        mem.write16(psp, static_cast<offset_t>(psp::saved_vectors + 4 * i), shell_stub(0x22 + i));
        mem.write16(psp, static_cast<offset_t>(psp::saved_vectors + 4 * i + 2), psp);
    }
    mem.write16(psp, psp::parent, psp);
    const std::uint8_t jft[jft_size] = {0,    0,    0,    1,    2,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (offset_t i = 0; i < jft_size; ++i) mem.write8(psp, static_cast<offset_t>(psp_jft + i), jft[i]);
    mem.write16(psp, psp::environment, shell_environment);
    write_blank_fcb(mem, psp, psp::fcb1);
    write_blank_fcb(mem, psp, psp::fcb2);
    mem.write8(psp, psp::tail, 2);
    write_text(mem, psp, psp::tail + 1, "/P\r");
    for (unsigned v : shell_vectors) mem.write8(psp, shell_stub(v), iret);
    write_text(mem, shell_environment, 0, {master_environment, sizeof master_environment});
}

}  // namespace

void cold_boot(machine& m) {
    power_on_memory(m);
    build_rom(m);
    build_vector_table(m);
    build_bios_data(m);
    build_dos_data(m);
    build_arena(m);
    build_primary_shell(m);
    m.processes.clear();
    m.console_pending_input.clear();
    m.backlight_port = 0x0E;
    m.interrupts_enabled = true;
    m.clock_offset_seconds = 0;
    m.standby_requests_seen = 0;
    build_system_file_table(m, m.settings.files);
    set_ticks_from_clock(m);
}

}  // namespace t1400
