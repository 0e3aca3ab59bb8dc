// A value, or the DOS error code that stands in its place.
#pragma once

#include <cstdint>
#include <utility>
#include <variant>

#include "t1400/dos/errors.h"

namespace t1400 {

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
