// The DOS error codes the machine's DOS gives, by name, for every area of DOS alike.
#pragma once

#include <cstdint>

namespace t1400::dos_error {

constexpr std::uint16_t invalid_function = 0x01;
constexpr std::uint16_t file_not_found = 0x02;
constexpr std::uint16_t path_not_found = 0x03;
constexpr std::uint16_t no_handles = 0x04;
constexpr std::uint16_t access_denied = 0x05;
constexpr std::uint16_t invalid_handle = 0x06;
constexpr std::uint16_t arena_trashed = 0x07;
constexpr std::uint16_t not_enough_memory = 0x08;
constexpr std::uint16_t invalid_block = 0x09;
constexpr std::uint16_t bad_environment = 0x0A;
constexpr std::uint16_t bad_format = 0x0B;
constexpr std::uint16_t invalid_access_code = 0x0C;
constexpr std::uint16_t invalid_data = 0x0D;
constexpr std::uint16_t invalid_drive = 0x0F;
constexpr std::uint16_t current_directory = 0x10;
constexpr std::uint16_t not_same_device = 0x11;
constexpr std::uint16_t no_more_files = 0x12;
// A device's critical error code plus 13h: what 59h reports after a critical error.
constexpr std::uint16_t write_protected = 0x13;
constexpr std::uint16_t not_ready = 0x15;
constexpr std::uint16_t general_failure = 0x1F;
constexpr std::uint16_t sharing_violation = 0x20;
constexpr std::uint16_t lock_violation = 0x21;
constexpr std::uint16_t file_exists = 0x50;
constexpr std::uint16_t fail_on_critical_error = 0x53;  // a critical error answered with Fail

}  // namespace t1400::dos_error
