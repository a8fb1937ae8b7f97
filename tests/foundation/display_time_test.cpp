/*
 * Pins the wording of two relative-time formatters, buildMsgTime and stringFromDate, at the edges
 * of their age and calendar rules. The fixture makes the results repeatable: it forces the TZ
 * variable and installs a virtual clock, so "now" is whatever a test last gave setNow. Most checks
 * are table rows that pair a clock reading with a timestamp and the expected text. A test must
 * call setNow before formatting, and may switch zones midway because timestamps are built without
 * consulting TZ.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "foundation/NRUtils.h"
#include "pf/core/Clock.h"

namespace {

// Seconds since 1970 of a wall time in UTC+8.
std::int64_t atUtc8(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC whatever TZ says, and taking off 8 hours (28800 s) gives the
  // real instant. So 2023-11-15 00:30 becomes 16:30 UTC on the 14th.
  return static_cast<std::int64_t>(::timegm(&tm)) - 28800;
}

// Runs each test with a fixed time zone and a virtual clock.
class DisplayTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because the setenv call below may invalidate the pointer getenv
    // returned.
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    // POSIX zone strings count hours west of UTC, so the minus sign means east.
    setZone("CST-8");  // UTC+8, no daylight saving
  }
  void TearDown() override {
    clock_.reset();
    if (savedTz_) ::setenv("TZ", savedTz_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  // tzset makes the C library reread TZ; changing the variable alone need not affect later local
  // time conversions.
  static void setZone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  void setNow(std::int64_t seconds) {
    // Assigning straight away would build the new scope before destroying the old one; resetting
    // first keeps two scopes from overlapping.
    clock_.reset();
    clock_ = std::make_unique<pf::core::ScopedClock>(
        std::make_shared<pf::core::VirtualClock>(pf::core::Date{static_cast<double>(seconds)}));
  }

  // Empty means TZ was not set at all, so TearDown removes the variable instead of setting it to
  // an empty string.
  std::optional<std::string> savedTz_;
  std::unique_ptr<pf::core::ScopedClock> clock_;
};

struct MsgTimeCase {
  const char* what;
  std::int64_t now;
  std::int64_t time;
  bool detail;
  const char* expected;
};

// Age decides first: up to 10 seconds or in the future, then seconds, minutes, and hours below
// 21600 s, rounded down (3599 s gives 59 minutes). Only older posts are named by calendar day, and
// the detail flag adds the clock time only to the month-and-day forms.
TEST_F(DisplayTimeTest, MessageTimesFollowTheRulesInOrder) {
  const std::int64_t noon = atUtc8(2023, 11, 15, 12, 0, 0);
  // Half an hour past midnight sets age against calendar day: a post from 22:30 is on the previous
  // day yet still reads as 2 hours old.
  const std::int64_t afterMidnight = atUtc8(2023, 11, 15, 0, 30, 0);
  const MsgTimeCase cases[] = {
      {"5 seconds old", noon, noon - 5, false, "刚刚"},
      {"10 seconds old", noon, noon - 10, false, "刚刚"},
      {"11 seconds old", noon, noon - 11, false, "11秒前"},
      {"59 seconds old", noon, noon - 59, false, "59秒前"},
      {"one minute old", noon, noon - 60, false, "1分钟前"},
      {"just under an hour", noon, noon - 3599, false, "59分钟前"},
      {"one hour old", noon, noon - 3600, false, "1小时前"},
      {"3 hours old, same day", noon, noon - 3 * 3600, true, "3小时前"},
      {"just under 6 hours", noon, noon - 21599, false, "5小时前"},
      {"6 hours old, same day", noon, noon - 21600, false, "今天 06:00"},
      {"7 hours old, same day", noon, atUtc8(2023, 11, 15, 4, 59, 30), false, "今天 04:59"},
      {"in the future", noon, noon + 100, false, "刚刚"},
      {"previous day but 2 hours old", afterMidnight, atUtc8(2023, 11, 14, 22, 30, 0), false, "2小时前"},
      {"previous day, just under 6 hours", afterMidnight, atUtc8(2023, 11, 14, 18, 30, 1), false, "5小时前"},
      {"previous day, 6.5 hours old", afterMidnight, atUtc8(2023, 11, 14, 18, 0, 0), false, "昨天 18:00"},
      {"last second of yesterday", atUtc8(2023, 11, 15, 23, 0, 0), atUtc8(2023, 11, 14, 23, 59, 59), false,
       "昨天 23:59"},
      {"two calendar days back", afterMidnight, atUtc8(2023, 11, 13, 23, 59, 0), true, "前天 23:59"},
      {"three calendar days back", afterMidnight, atUtc8(2023, 11, 12, 23, 59, 0), false, "11月12日"},
      {"three calendar days back, detail", afterMidnight, atUtc8(2023, 11, 12, 23, 59, 0), true,
       "11月12日 23:59"},
      {"4 days old", noon, noon - 4 * 86400, false, "11月11日"},
      {"4 days old, detail", noon, noon - 4 * 86400, true, "11月11日 12:00"},
      {"new year", atUtc8(2024, 1, 1, 0, 0, 5), atUtc8(2023, 12, 31, 23, 59, 58), false, "刚刚"},
      {"new year, hours", atUtc8(2024, 1, 1, 9, 0, 0), atUtc8(2023, 12, 31, 23, 0, 0), false, "昨天 23:00"},
      // A month and a day of another year name the year.
      {"last year's month and day", noon, atUtc8(2022, 11, 11, 9, 5, 0), false, "2022年11月11日"},
      {"last year's, detail", noon, atUtc8(2022, 11, 11, 9, 5, 0), true, "2022年11月11日 09:05"},
      {"new year, three days back", atUtc8(2024, 1, 2, 10, 0, 0), atUtc8(2023, 12, 30, 10, 0, 0), false,
       "2023年12月30日"},
      {"new year, the day before yesterday", atUtc8(2024, 1, 2, 10, 0, 0), atUtc8(2023, 12, 31, 10, 0, 0), false,
       "前天 10:00"},
      {"early in this year", atUtc8(2024, 12, 31, 10, 0, 0), atUtc8(2024, 1, 1, 0, 0, 0), false, "1月1日"},
  };
  for (const auto& c : cases) {
    // Rows carry their own "now", so the clock is replaced before each check.
    setNow(c.now);
    // The narrowing loses nothing here: these instants lie near 1.7 billion, below the 32-bit
    // limit of 2147483647.
    EXPECT_EQ(NRUtils::buildMsgTime(static_cast<std::int32_t>(c.time), c.detail), c.expected) << c.what;
  }
}

TEST_F(DisplayTimeTest, CalendarDaysAreCountedInUtc8WhileClockTimesAreLocal) {
  setZone("UTC0");
  // 00:30 in UTC+8 is 16:30 UTC of the day before; the post at 18:00 UTC+8 of
  // the previous day (10:00 UTC) counts as yesterday although both lie on the
  // same UTC day, and its hour is shown in UTC.
  setNow(atUtc8(2023, 11, 15, 0, 30, 0));
  // The post is 6.5 hours old, past the 6-hour limit, so the calendar rule is the one being
  // tested.
  EXPECT_EQ(NRUtils::buildMsgTime(static_cast<std::int32_t>(atUtc8(2023, 11, 14, 18, 0, 0)), false),
            "昨天 10:00");
  // 00:00 and 08:30 UTC+8 of one UTC+8 day: "today" although the local
  // (UTC) days differ.
  setNow(atUtc8(2023, 11, 15, 8, 30, 0));
  // The post is 8.5 hours old, and midnight in UTC+8 is 16:00 UTC on the 14th, which is the hour
  // shown.
  EXPECT_EQ(NRUtils::buildMsgTime(static_cast<std::int32_t>(atUtc8(2023, 11, 15, 0, 0, 0)), false),
            "今天 16:00");
}

struct UpdateCase {
  const char* what;
  std::int64_t now;
  // A double, unlike the whole seconds of the message cases, so that 59.9 seconds can be tested
  // just below the minute.
  double date;
  const char* expected;
};

// Unlike message times, hours are given only within the same calendar day: 13:00:05 on the day
// before is under 23 hours old but already reads as yesterday, with seconds. Age is cut down to
// whole units, so 43199 s gives 11 hours.
TEST_F(DisplayTimeTest, LastUpdateTextFollowsTheRulesInOrder) {
  const std::int64_t noon = atUtc8(2023, 11, 15, 12, 0, 0);
  // On the first of a month, a date 25 hours back falls in the previous month and gets the full
  // date, not the word for yesterday.
  const std::int64_t firstOfMonth = atUtc8(2023, 12, 1, 10, 0, 0);
  const UpdateCase cases[] = {
      {"30 seconds ago", noon, noon - 30.0, "刚刚"},
      {"30 seconds ahead", noon, noon + 30.0, "刚刚"},
      {"59.9 seconds ago", noon, noon - 59.9, "刚刚"},
      {"one minute ago", noon, noon - 60.0, "1分钟前"},
      {"just under an hour", noon, noon - 3599.0, "59分钟前"},
      {"one hour ago, same day", noon, noon - 3600.0, "1小时前"},
      {"11 hours 59 ago, same day", noon, double(atUtc8(2023, 11, 15, 0, 0, 1)), "11小时前"},
      {"under a day, day before", noon, double(atUtc8(2023, 11, 14, 13, 0, 5)), "昨天 13:00:05"},
      {"over a day, day before", noon, double(atUtc8(2023, 11, 14, 11, 0, 0)), "昨天 11:00:00"},
      {"under two days, two days before", noon, double(atUtc8(2023, 11, 13, 12, 30, 0)), "前天 12:30:00"},
      {"over two days, two days before", noon, double(atUtc8(2023, 11, 13, 11, 0, 0)), "前天 11:00:00"},
      {"three days ago, same year", noon, double(noon - 259200), "11-12 12:00:00"},
      {"across the month end", firstOfMonth, double(atUtc8(2023, 11, 30, 9, 0, 0)), "2023-11-30"},
      {"another year", atUtc8(2024, 1, 2, 12, 0, 0), double(atUtc8(2023, 12, 20, 8, 0, 0)), "2023-12-20"},
  };
  for (const auto& c : cases) {
    setNow(c.now);
    EXPECT_EQ(NRUtils::stringFromDate(pf::core::Date{c.date}), c.expected) << c.what;
  }
}

}  // namespace
