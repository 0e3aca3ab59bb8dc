// The last error DOS met, as 59h reports it: the code, its class, the action DOS suggests and
// where it happened, kept in the swappable data area.
#pragma once

#include <cstdint>

#include "t1400/memory.h"

namespace t1400 {

struct machine;

namespace error_class {
constexpr std::uint8_t out_of_resource = 0x01;
constexpr std::uint8_t authorization = 0x03;
constexpr std::uint8_t hardware_failure = 0x05;
constexpr std::uint8_t application = 0x07;
constexpr std::uint8_t not_found = 0x08;
constexpr std::uint8_t bad_format = 0x09;
constexpr std::uint8_t locked = 0x0A;
constexpr std::uint8_t media = 0x0B;
constexpr std::uint8_t already_exists = 0x0C;
constexpr std::uint8_t unknown = 0x0D;
}  // namespace error_class

namespace error_action {
constexpr std::uint8_t delayed_retry = 0x02;
constexpr std::uint8_t reenter_input = 0x03;
constexpr std::uint8_t abort = 0x04;
constexpr std::uint8_t immediate_abort = 0x05;
constexpr std::uint8_t retry_after_intervention = 0x07;
}  // namespace error_action

namespace error_locus {
constexpr std::uint8_t unknown = 0x01;
constexpr std::uint8_t block_device = 0x02;
constexpr std::uint8_t serial_device = 0x04;
constexpr std::uint8_t memory = 0x05;
}  // namespace error_locus

struct extended_error {
    std::uint16_t code = 0;
    std::uint8_t error_class = 0;
    std::uint8_t action = 0;
    std::uint8_t locus = 0;
    segment_t pointer_segment = 0;  // ES:DI that 59h gives, for the errors that point at something
    offset_t pointer_offset = 0;
};

// The class, action and locus DOS gives a code of its own.
extended_error classify_error(std::uint16_t code);

extended_error last_extended_error(const machine& m);
void record_extended_error(machine& m, const extended_error& error);
inline void record_extended_error(machine& m, std::uint16_t code) { record_extended_error(m, classify_error(code)); }

}  // namespace t1400
