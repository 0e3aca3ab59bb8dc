#include "t1400/dos/extended_error.h"

#include "t1400/dos/errors.h"
#include "t1400/layout.h"
#include "t1400/machine.h"

namespace t1400 {

namespace {

using namespace layout;

struct error_kind {
    std::uint16_t code;
    std::uint8_t error_class;
    std::uint8_t action;
    std::uint8_t locus;
};

// Codes 13h-1Fh are the device errors a critical error reports (write protect + 13h, ...).
constexpr error_kind kinds[] = {
    {dos_error::invalid_function, error_class::application, error_action::abort, error_locus::unknown},
    {dos_error::file_not_found, error_class::not_found, error_action::reenter_input, error_locus::block_device},
    {dos_error::path_not_found, error_class::not_found, error_action::reenter_input, error_locus::block_device},
    {dos_error::no_handles, error_class::out_of_resource, error_action::abort, error_locus::unknown},
    {dos_error::access_denied, error_class::authorization, error_action::reenter_input, error_locus::unknown},
    {dos_error::invalid_handle, error_class::application, error_action::abort, error_locus::unknown},
    {dos_error::arena_trashed, error_class::application, error_action::immediate_abort, error_locus::memory},
    {dos_error::not_enough_memory, error_class::out_of_resource, error_action::abort, error_locus::memory},
    {dos_error::invalid_block, error_class::application, error_action::abort, error_locus::memory},
    {dos_error::bad_environment, error_class::application, error_action::abort, error_locus::memory},
    {dos_error::bad_format, error_class::bad_format, error_action::reenter_input, error_locus::unknown},
    {dos_error::invalid_access_code, error_class::application, error_action::abort, error_locus::unknown},
    {dos_error::invalid_drive, error_class::not_found, error_action::reenter_input, error_locus::block_device},
    {dos_error::current_directory, error_class::authorization, error_action::reenter_input, error_locus::block_device},
    {dos_error::not_same_device, error_class::unknown, error_action::reenter_input, error_locus::block_device},
    {dos_error::no_more_files, error_class::not_found, error_action::reenter_input, error_locus::block_device},
    {dos_error::write_protected, error_class::media, error_action::retry_after_intervention, error_locus::block_device},
    {dos_error::not_ready, error_class::hardware_failure, error_action::retry_after_intervention,
     error_locus::block_device},
    {dos_error::sharing_violation, error_class::locked, error_action::delayed_retry, error_locus::block_device},
    {dos_error::lock_violation, error_class::locked, error_action::delayed_retry, error_locus::block_device},
    {dos_error::file_exists, error_class::already_exists, error_action::reenter_input, error_locus::block_device},
    {dos_error::fail_on_critical_error, error_class::unknown, error_action::abort, error_locus::unknown},
};

}  // namespace

extended_error classify_error(std::uint16_t code) {
    for (const error_kind& kind : kinds)
        if (kind.code == code) return {code, kind.error_class, kind.action, kind.locus, 0, 0};
    if (code >= dos_error::write_protected && code <= dos_error::general_failure)
        return {code, error_class::media, error_action::abort, error_locus::block_device, 0, 0};
    return {code, error_class::unknown, error_action::abort, error_locus::unknown, 0, 0};
}

extended_error last_extended_error(const machine& m) {
    const memory& mem = m.mem;
    return {mem.read16(dos_data_segment, dos_extended_error),
            mem.read8(dos_data_segment, dos_error_class),
            mem.read8(dos_data_segment, dos_error_action),
            mem.read8(dos_data_segment, dos_error_locus),
            mem.read16(dos_data_segment, static_cast<offset_t>(dos_error_pointer + 2)),
            mem.read16(dos_data_segment, dos_error_pointer)};
}

void record_extended_error(machine& m, const extended_error& error) {
    memory& mem = m.mem;
    mem.write16(dos_data_segment, dos_extended_error, error.code);
    mem.write8(dos_data_segment, dos_error_class, error.error_class);
    mem.write8(dos_data_segment, dos_error_action, error.action);
    mem.write8(dos_data_segment, dos_error_locus, error.locus);
    mem.write16(dos_data_segment, dos_error_pointer, error.pointer_offset);
    mem.write16(dos_data_segment, static_cast<offset_t>(dos_error_pointer + 2), error.pointer_segment);
}

}  // namespace t1400
