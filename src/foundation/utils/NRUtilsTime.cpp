// Display times of messages and the last-update text of list headers.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/Format.h"

namespace {

// Calendar days are counted in UTC+8, the service's home time zone.
constexpr std::int64_t kHomeZoneOffset = 28800;
constexpr std::int64_t kDay = 86400;

std::string localized(std::string_view key) {
  return pf::core::Bundle::mainBundle()->localizedStringForKey(key);
}

// Rounds towards minus infinity, where plain division rounds towards zero. Day numbers before 1970
// depend on it: -1 / 86400 is 0, but the second before the epoch belongs to day -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Breaks the time down in the device's time zone. Flooring first keeps a fractional time before
// the epoch from moving up to the next second.
std::tm localTime(double seconds) {
  const auto t = static_cast<std::time_t>(std::floor(seconds));
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

}  // namespace

// Two measures pick the text: diff, the elapsed seconds, and days, the number of midnights passed
// in UTC+8. The hour and minute shown come from the device's time zone instead.
std::string NRUtils::buildMsgTime(std::int32_t time, bool isDetail) {
  const double now = pf::core::now().secondsSince1970;
  const auto diff = static_cast<std::int64_t>(now - time);  // truncated
  // Adding the offset before dividing puts the day change at 16:00 UTC: 57599 + 28800 is still day
  // 0, while 57600 + 28800 is day 1.
  const std::int64_t days = floorDiv(static_cast<std::int64_t>(std::floor(now)) + kHomeZoneOffset, kDay) -
                            floorDiv(std::int64_t{time} + kHomeZoneOffset, kDay);
  const std::tm tm = localTime(time);
  const int month = tm.tm_mon + 1;

  if (diff > 3 * kDay || days >= 3) {
    // A month and a day alone would read as this year's: a post of another
    // year says its year.
    if (const int year = tm.tm_year + 1900; tm.tm_year != localTime(now).tm_year) {
      if (isDetail)
        return pf::core::format(localized("str_year_month_day1"), year, month, tm.tm_mday, tm.tm_hour, tm.tm_min);
      return pf::core::format(localized("str_year_month_day2"), year, month, tm.tm_mday);
    }
    if (isDetail) return pf::core::format(localized("str_month_day1"), month, tm.tm_mday, tm.tm_hour, tm.tm_min);
    return pf::core::format(localized("str_month_day2"), month, tm.tm_mday);
  }
  if (days == 2) return pf::core::format(localized("str_before_yestoday1"), tm.tm_hour, tm.tm_min);
  // Under six hours the elapsed time wins over the calendar: a message of 23:00 read at 02:00 has
  // days 1 but diff 10800, and falls through to "3 hours".
  if (days == 1 && diff >= 21600) return pf::core::format(localized("str_yestoday1"), tm.tm_hour, tm.tm_min);
  if (days == 0 && diff >= 21600)
    return pf::core::format(localized("str_more_than_six_hours"), tm.tm_hour, tm.tm_min);
  if (diff >= 3600) return pf::core::format(localized("str_before_hours"), static_cast<int>(diff / 3600));
  if (diff >= 60) return pf::core::format(localized("str_some_minute_before"), static_cast<int>(diff / 60));
  if (diff >= 11) return pf::core::format(localized("str_some_second_before"), static_cast<int>(diff));
  // Also reached by a time ahead of the clock, since a negative diff fails each test above.
  return localized("str_just_now");
}

std::string NRUtils::stringFromDate(pf::core::Date date) {
  const double now = pf::core::now().secondsSince1970;
  // The absolute value makes a date ahead of the clock choose its text by distance, as a past one
  // does.
  const std::int64_t s = std::llabs(static_cast<std::int64_t>(now - date.secondsSince1970));
  const std::tm then = localTime(date.secondsSince1970);
  const std::tm today = localTime(now);
  // A difference of days of the month, not a count of days: from the 31st to the 1st it is -30.
  const int d = today.tm_mday - then.tm_mday;
  const int year = then.tm_year + 1900;
  const int month = then.tm_mon + 1;

  auto clockText = [&](std::string_view key) {
    return pf::core::format(localized(key), then.tm_hour, then.tm_min, then.tm_sec);
  };
  auto dateText = [&] { return pf::core::format(localized("str_normal_date"), year, month, then.tm_mday); };

  if (s < 60) return localized("str_just_now");
  if (s < 3600) return pf::core::format(localized("str_some_minute_before"), static_cast<int>(s / 60));
  if (s < kDay) {
    // Within 24 hours any other day of the month means that midnight has passed, so a change of
    // month, with d at -30, still reads as yesterday.
    if (d == 0) return pf::core::format(localized("str_before_hours"), static_cast<int>(s / 3600));
    return clockText("str_yestoday");
  }
  if (s < 2 * kDay) {
    if (d == 1) return clockText("str_yestoday");
    if (d >= 2) return clockText("str_before_yestoday");
  }
  if (s < 3 * kDay) {
    if (d == 2) return clockText("str_before_yestoday");
    if (d < 2) return dateText();
  }
  // The year is left out only when both dates fall in the same local year.
  if (then.tm_year == today.tm_year)
    return pf::core::format(localized("str_month_day"), month, then.tm_mday, then.tm_hour, then.tm_min,
                            then.tm_sec);
  return dateText();
}
