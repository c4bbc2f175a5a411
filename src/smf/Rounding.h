#pragma once
// Rounding of the MIDI file library's conversions: to the nearest integer, halves to even, in
// extended floating point.

#include <cmath>
#include <cstdint>
#include <limits>

// x rounded half to even; values beyond the 64-bit range are held at its ends, NaN gives 0.
inline std::int64_t roundHalfEven(long double x) noexcept {
    if (std::isnan(x))
        return 0;
    constexpr long double limit = 9.2233720368547758e18L; // 2^63
    if (x >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (x <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    // Rounds in the current rounding mode, which is to nearest with halves to even; unlike
    // nearbyint it does not save and restore the floating-point environment on every call.
    return std::llrint(x);
}

// A 64-bit count held within the 32-bit signed range.
inline std::int32_t saturate32(std::int64_t value) noexcept {
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value > high ? high : (value < low ? low : value));
}
