// Calendar tables shared by the predictor and the derivation.
#pragma once

#include <array>
#include <cstdint>

// Days of a common year before each month; index 1 is January, index 0 is unused.
inline constexpr std::array<std::int16_t, 13> daysBeforeMonth = {
    0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Month lengths of a common year; index 1 is January, index 0 is unused.
inline constexpr std::array<std::int16_t, 13> monthLengths = {
    0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

inline constexpr bool IsValidMonth(int month) { return month >= 1 && month <= 12; }
