// Reading a crash report's text into the report record.

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "foundation/AppRecords.h"
#include "settings_diagnostics/NRCrashLogEngine.h"

namespace {

// Feeds crash report text to NRCrashLogEngine::analysisCrashLog and checks the record it returns,
// field by field. parse() turns a string into bytes, so the tests can write reports as literals.
// One test reads a full report, one runs a table of fragments with a part left out or altered, and
// the last gives input that is empty, absent or not text. Two results are kept apart: readable
// text without a part gives "unknown", "(null)" or 0, while bytes that cannot be read as text
// leave the string fields unset.
std::shared_ptr<NRDataVylStatInfo> parse(const std::string& text) {
  return NRCrashLogEngine::analysisCrashLog(NRBytes(text.begin(), text.end()));
}

// Two threads are listed, so the parser has to pick the stack of the one named by "Crashed Thread:
// 1". The exception reason runs over two lines to show how much of it is kept.
const char* const kReport =
    "Objective-C exception:\n"
    "objc_exception_name: std::out_of_range\n"
    "objc_exception_reason: index 7 past the end\n"
    "more reason\n\n"
    "Hardware Model: x86_64\n"
    "Process: app [12]\n"
    "Date/Time: 2012-03-05 14:07:09.250 +0800\n"
    "OS Version: Linux 6.1 (#1)\n"
    "Report Version:  104\n\n"
    "Exception Code: SIGTRAP,-6\n"
    "Exception Addr: 0x2a\n"
    "Crashed Thread: 1\n\n"
    "Thread 0:\n\n"
    "Thread 1 Crashed:\n"
    "0  app                            0x1000 0x0 + 4096\n"
    "1  libc.so.6                      0x2000 0x1000 + 4096\n\n"
    "Thread 1 crashed with X86 Thread State (64-bit):\n";

TEST(CrashLogParse, ReadsEveryFieldOfAReport) {
  auto r = parse(kReport);
  EXPECT_EQ(r->exceptionType(), std::optional<std::string>("SIGTRAP,-6"));
  EXPECT_EQ(r->exceptionAddress(), std::optional<std::string>("0x2a"));
  EXPECT_EQ(r->threadName(), std::optional<std::string>("Crashed Thread: 1"));
  // The stack is the text after the "Thread 1 Crashed:" header, up to and including the blank line
  // that ends the frames.
  EXPECT_EQ(r->callStack(), std::optional<std::string>("0  app                            0x1000 0x0 + 4096\n"
                                                       "1  libc.so.6                      0x2000 0x1000 + 4096\n\n"));
  // The second line of the reason, "more reason", is left out.
  EXPECT_EQ(r->causeBy(), std::optional<std::string>("index 7 past the end"));
  EXPECT_EQ(r->osVer(), std::optional<std::string>("x86_64;Linux 6.1 (#1)"));
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so 112 and 2 stand for March 2012.
  local.tm_year = 112;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 7;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  // The expected value is local time in whole seconds: neither ".250" nor "+0800" from the report
  // enters it.
  EXPECT_EQ(r->crashTime(), static_cast<std::int64_t>(std::mktime(&local)));
  EXPECT_EQ(r->eventList(), NRBytes(kReport, kReport + std::strlen(kReport)));
  EXPECT_FALSE(r->uuid());
  EXPECT_FALSE(r->productId());
}

TEST(CrashLogParse, MissingOrOddPartsGiveUnknownOrZero) {
  // No row has an exception code or reason line, which is why the loop expects "unknown" for both
  // throughout. The two halves of osVer are filled independently, as "m;(null)" and "(null);v"
  // show.
  const struct {
    const char* name;
    std::string text;
    std::string callStack;
    std::int64_t crashTime;
    std::string osVer;
  } cases[] = {
      {"crashed thread -1", "Crashed Thread: -1\n\nThread 0:\n0  a 0x1 0x0 + 1\n\n", "unknown", 0, "(null);(null)"},
      {"no crashed-thread line", "Thread 0 Crashed:\n0  a 0x1 0x0 + 1\n\n", "unknown", 0, "(null);(null)"},
      {"crashed thread without frames", "Crashed Thread: 0\n\nThread 0 Crashed:\n\nThread 1:\n", "unknown", 0,
       "(null);(null)"},
      {"frames not ended by a blank line", "Crashed Thread: 0\nThread 0 Crashed:\n0  a 0x1 0x0 + 1\n", "unknown", 0,
       "(null);(null)"},
      {"short date", "Date/Time: 2012-03-05\nHardware Model: m\n", "unknown", 0, "m;(null)"},
      {"bad date", "Date/Time: 2012/03/05 14:07:09.000\nOS Version: v\n", "unknown", 0, "(null);v"},
      {"label case", "crashed thread: 0\n\nTHREAD 0 CRASHED:\n0  a 0x1 0x0 + 1\n\n", "unknown", 0, "(null);(null)"},
  };
  for (const auto& c : cases) {
    auto r = parse(c.text);
    EXPECT_EQ(r->callStack(), std::optional<std::string>(c.callStack)) << c.name;
    EXPECT_EQ(r->crashTime(), c.crashTime) << c.name;
    EXPECT_EQ(r->osVer(), std::optional<std::string>(c.osVer)) << c.name;
    EXPECT_EQ(r->exceptionType(), std::optional<std::string>("unknown")) << c.name;
    EXPECT_EQ(r->causeBy(), std::optional<std::string>("unknown")) << c.name;
  }
  // The thread line is matched without regard to case and kept as written;
  // the label removal is exact, so "crashed thread: 0" names no thread.
  EXPECT_EQ(parse(cases[6].text)->threadName(), std::optional<std::string>("crashed thread: 0"));
}

TEST(CrashLogParse, EmptyAndNonUtf8Reports) {
  auto empty = NRCrashLogEngine::analysisCrashLog(NRBytes{});
  EXPECT_FALSE(empty->eventList());
  EXPECT_FALSE(empty->exceptionType());
  EXPECT_FALSE(NRCrashLogEngine::analysisCrashLog(std::nullopt)->callStack());

  const NRBytes binary = {'E', 'x', 0xff, 0xfe, '\n'};
  auto r = NRCrashLogEngine::analysisCrashLog(binary);
  // The raw bytes stay in the record even though no field could be read from them.
  EXPECT_EQ(r->eventList(), binary);
  EXPECT_FALSE(r->exceptionType());
  EXPECT_FALSE(r->threadName());
  EXPECT_EQ(r->crashTime(), 0);
}

}  // namespace
