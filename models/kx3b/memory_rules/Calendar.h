// Days of the months and frame rates the date and time code rules share.
#pragma once

#include <cstdint>

namespace kx3b::rules {

// The last day of each month counted from 0, ordinary years then leap years.
inline constexpr int8_t kDaysMinusOne[24] = {30, 27, 30, 29, 30, 29, 30, 30, 29, 30, 29, 30,
                                             30, 28, 30, 29, 30, 29, 30, 30, 29, 30, 29, 30};
// Frames per second by frame-rate index.
inline constexpr int kFrames[6] = {30, 30, 29, 29, 25, 24};

constexpr bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The last day (from 0) of a month (0-11) of a year counted from 2000.
constexpr int LastDay(int yearFrom2000, int month)
{
    return month >= 0 && month < 12 ? kDaysMinusOne[(LeapYear(2000 + yearFrom2000) ? 12 : 0) + month] : 30;
}

} // namespace kx3b::rules
