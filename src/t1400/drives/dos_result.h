// A value, or the DOS error code that stands in its place.
#pragma once

#include <cstdint>
#include <utility>
#include <variant>

namespace t1400 {

namespace dos_error {
constexpr std::uint16_t invalid_function = 0x01;
constexpr std::uint16_t file_not_found = 0x02;
constexpr std::uint16_t path_not_found = 0x03;
constexpr std::uint16_t no_handles = 0x04;
constexpr std::uint16_t access_denied = 0x05;
constexpr std::uint16_t invalid_handle = 0x06;
constexpr std::uint16_t invalid_access_code = 0x0C;
constexpr std::uint16_t invalid_drive = 0x0F;
constexpr std::uint16_t no_more_files = 0x12;
}  // namespace dos_error

struct dos_failure {
    std::uint16_t code;
};

template <typename T>
class dos_result {
public:
    dos_result(T value) : state_(std::move(value)) {}
    dos_result(dos_failure failure) : state_(failure) {}

    bool ok() const { return state_.index() == 0; }
    std::uint16_t error() const { return std::get<1>(state_).code; }
    T& operator*() { return std::get<0>(state_); }
    const T& operator*() const { return std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }

private:
    std::variant<T, dos_failure> state_;
};

}  // namespace t1400
