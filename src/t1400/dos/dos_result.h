// What a DOS call inside the machine gives: its value, or the DOS error code (errors.h) that
// stands in its place. dos_result<> is a call whose success carries nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "t1400/dos/errors.h"

namespace t1400 {

struct dos_failure {
    std::uint16_t code;
    // Error 8 of 48h and 4Ah: the largest block the request could have had, which DOS gives in BX.
    std::uint16_t largest = 0;
};

template <typename T = void>
class [[nodiscard]] dos_result {
public:
    dos_result(T value) : state_(std::move(value)) {}
    dos_result(dos_failure failure) : state_(failure) {}

    bool ok() const { return state_.index() == 0; }
    const dos_failure& failure() const { return std::get<1>(state_); }
    std::uint16_t error() const { return failure().code; }
    T& operator*() { return std::get<0>(state_); }
    const T& operator*() const { return std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }

private:
    std::variant<T, dos_failure> state_;
};

template <>
class [[nodiscard]] dos_result<void> {
public:
    dos_result() = default;
    dos_result(dos_failure failure) : failure_(failure) {}

    bool ok() const { return !failure_; }
    const dos_failure& failure() const { return *failure_; }
    std::uint16_t error() const { return failure().code; }

private:
    std::optional<dos_failure> failure_;
};

}  // namespace t1400
