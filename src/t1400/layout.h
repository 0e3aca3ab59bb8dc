// Where the machine keeps things in its 1 MiB: fixed places of the BIOS and of DOS 3.30.
#pragma once

#include <array>

#include "t1400/memory.h"

namespace t1400::layout {

// BIOS data area.
constexpr segment_t bios_data_segment = 0x0040;
constexpr offset_t bda_equipment = 0x10;             // word: what INT 11h gives
constexpr offset_t bda_memory_kb = 0x13;             // word
constexpr offset_t bda_shift_flags = 0x17;           // byte
constexpr offset_t bda_shift_flags_extended = 0x18;  // byte
constexpr offset_t bda_alt_keypad = 0x19;            // byte: the code typed with Alt on the keypad so far
constexpr offset_t bda_key_buffer_head = 0x1A;       // word: the next key to take, as an offset here
constexpr offset_t bda_key_buffer_tail = 0x1C;       // word: where the next key goes
constexpr offset_t bda_key_buffer_start = 0x80;      // word: the buffer's bounds
constexpr offset_t bda_key_buffer_end = 0x82;        // word
constexpr offset_t default_key_buffer_start = 0x1E;  // the classic 32-byte buffer
constexpr offset_t default_key_buffer_end = 0x3E;
constexpr offset_t bda_video_mode = 0x49;        // byte
constexpr offset_t bda_video_columns = 0x4A;     // word
constexpr offset_t bda_video_page_size = 0x4C;   // word
constexpr offset_t bda_video_page_start = 0x4E;  // word
constexpr offset_t bda_cursor_positions = 0x50;  // 8 words: column low byte, row high byte
constexpr offset_t bda_cursor_shape = 0x60;      // word
constexpr offset_t bda_active_page = 0x62;       // byte
constexpr offset_t bda_crtc_port = 0x63;         // word
constexpr offset_t bda_mode_control = 0x65;      // byte: what the mode set wrote to port 3D8h
constexpr offset_t bda_palette = 0x66;           // byte: what port 3D9h holds (colour select)
constexpr offset_t bda_timer_ticks = 0x6C;       // dword
constexpr offset_t bda_midnight_flag = 0x70;     // byte: the tick count passed midnight
constexpr offset_t bda_break_flag = 0x71;        // byte: bit 7 set by Ctrl-Break
constexpr std::uint8_t bda_break_seen = 0x80;
constexpr offset_t bda_rows_minus_one = 0x84;   // byte
constexpr offset_t bda_standby_source = 0xC1;   // 3 bytes the BIOS keeps
constexpr offset_t bda_standby_request = 0xC4;  // 3 bytes: equal to the source = request Standby

constexpr segment_t video_segment = video_ram_segment;  // the text pages the BIOS writes

// BIOS ROM entry points: vector n's handler is at F000:(E000 + 4n), an IRET the host traps.
constexpr segment_t bios_segment = 0xF000;
constexpr offset_t bios_stub_base = 0xE000;
constexpr offset_t bios_stub(unsigned vector) { return static_cast<offset_t>(bios_stub_base + 4 * vector); }
constexpr offset_t bios_graphics_font = 0xFA6E;  // 8x8 glyphs of characters 00h-7Fh, as on the PC

// DOS: data segment with the list of lists; the word before it holds the first MCB.
constexpr segment_t dos_data_segment = 0x00C9;
constexpr offset_t list_of_lists = 0x0026;
constexpr offset_t first_mcb_word = list_of_lists - 2;
// DOS's own variables, behind the list of lists in its data segment.
constexpr offset_t dos_disk_device = 0x0060;       // the drives' device header, for INT 24h's BP:SI
constexpr offset_t dos_drive_parameters = 0x0080;  // the drives' parameter blocks, 20h bytes each
constexpr offset_t dos_machine_name = 0x00C0;      // 16 bytes: 5E01h's name, blank-padded
constexpr offset_t dos_strategy = 0x0102;          // byte
constexpr offset_t dos_verify_flag = 0x010B;       // byte
constexpr offset_t dos_switch_character = 0x010C;  // byte: '/' unless a program set another (37h)
constexpr offset_t dos_device_prefix = 0x010D;     // byte: 00h = device names need \DEV\ (37h)
constexpr offset_t dos_machine_name_set = 0x010E;  // byte: 5E01h's CH; its NetBIOS number follows
constexpr offset_t dos_aux_device = 0x0120;        // AUX's device header, for INT 24h's BP:SI
constexpr offset_t dos_prn_device = 0x0138;        // PRN's
constexpr offset_t dos_character_buffer = 0x01F0;  // byte: a character on its way to a file
constexpr offset_t dos_output_column = 0x01F1;     // byte: column of the cooked console output, for TAB
// NUL's device header, in the list of lists: the first of the device chain.
constexpr offset_t dos_nul_device = list_of_lists + 0x22;
// The swappable data area (5D06h): the state of the call in progress, laid out as in DOS 3.30,
// so that a resident program that saves and restores it finds what it expects.
constexpr offset_t dos_swappable_area = 0x0300;
constexpr offset_t dos_critical_error_flag = dos_swappable_area + 0x00;   // byte: INT 24h is running
constexpr offset_t dos_in_dos = dos_swappable_area + 0x01;                // byte: INT 21h calls in progress
constexpr offset_t dos_critical_error_drive = dos_swappable_area + 0x02;  // byte, FFh for a device
constexpr offset_t dos_error_locus = dos_swappable_area + 0x03;           // byte
constexpr offset_t dos_extended_error = dos_swappable_area + 0x04;        // word, what 59h gives
constexpr offset_t dos_error_action = dos_swappable_area + 0x06;          // byte
constexpr offset_t dos_error_class = dos_swappable_area + 0x07;           // byte
constexpr offset_t dos_error_pointer = dos_swappable_area + 0x08;         // dword ES:DI, offset first
constexpr offset_t dos_dta = dos_swappable_area + 0x0C;                   // dword offset:segment
constexpr offset_t dos_current_psp = dos_swappable_area + 0x10;           // word
constexpr offset_t dos_exit_word = dos_swappable_area + 0x14;             // word, type:code for 4Dh
constexpr offset_t dos_current_drive = dos_swappable_area + 0x16;         // byte, 0 = A
constexpr offset_t dos_break_flag = dos_swappable_area + 0x17;            // byte, BREAK on/off
constexpr offset_t dos_call_ax = dos_swappable_area + 0x18;               // word: AX of the INT 21h call
constexpr std::uint16_t dos_swap_always_size = 0x18;                      // the part above, swapped even outside DOS
constexpr std::uint16_t dos_swap_in_dos_size = 0x80;                      // the whole area

// DOS's system file table: its first block of five entries in the data segment; the second, with
// the rest of FILES=, below the first MCB with the directory each entry's file lies in.
constexpr offset_t dos_first_sft_block = 0x0600;
constexpr segment_t dos_file_tables_segment = 0x0300;
constexpr offset_t dos_second_sft_block = 0x0000;
constexpr offset_t open_file_directories = 0x3400;  // 64 bytes per SFT entry
constexpr offset_t open_file_directory_size = 0x40;

// DOS entry points: vector n (20h-3Fh) points at 02A0:(4n), an IRET the host traps.
constexpr segment_t dos_code_segment = 0x02A0;
constexpr offset_t dos_stub(unsigned vector) { return static_cast<offset_t>(4 * vector); }
// Behind the entry points: the country tables and the case map routine, guest code and data.
constexpr offset_t dos_country_tables = 0x0100;

// The primary shell's handlers of vectors 22h, 23h, 24h and 2Eh, inside its resident block.
constexpr std::array<std::uint8_t, 4> shell_vectors = {0x22, 0x23, 0x24, 0x2E};
constexpr offset_t shell_stub(unsigned vector) { return static_cast<offset_t>(0x0200 + 4 * vector); }

// Where a native caller's INT n returns to when a resident hook runs it on the CPU.
constexpr offset_t bios_return_trap = 0xF000;

// The arena after a cold boot with no CONFIG.SYS, below its free block.
constexpr segment_t boot_first_mcb = 0x0B7A;
constexpr std::uint16_t boot_config_paragraphs = 0x0201;
constexpr std::uint16_t boot_shell_paragraphs = 0x00E5;
constexpr std::uint16_t boot_shell_environment_paragraphs = 0x000A;
constexpr segment_t boot_shell_psp = boot_first_mcb + 1 + boot_config_paragraphs + 1;  // 0D7Dh

}  // namespace t1400::layout
