#pragma once
// A local calendar time to the minute: calendar year, month 1-12, day 1-31,
// hour 0-23, minute 0-59.

#include <cstdint>

struct MiniDayTime {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  friend bool operator==(const MiniDayTime&, const MiniDayTime&) = default;
};
