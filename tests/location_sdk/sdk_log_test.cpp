/*
 * Pins down the text `escapeForLog` produces for control codes, backslashes and malformed UTF-8,
 * then shows that `sdkLog` hands its sink a line already escaped.
 */
#include <gtest/gtest.h>

#include <string>

#include "location_sdk/SdkLog.h"

namespace {

TEST(SdkLogEscape, ControlCodesAndBrokenUtf8BecomeVisibleEscapes) {
  // The explicit length 7 keeps the bytes after the embedded NUL, and the split literal stops
  // `\x9b` from absorbing the following 2.
  const std::pair<std::string, std::string> cases[] = {
      {"plain text 1.5", "plain text 1.5"},
      {"服务繁忙", "服务繁忙"},
      {"a\nb\r\tc", "a\\nb\\r\\tc"},
      {"back\\slash", "back\\\\slash"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[31mred\x7f", "\\x1B[31mred\\x7F"},
      {"csi \xc2\x9b" "2J", "csi \\xC2\\x9B2J"},            // a C1 control, well-formed UTF-8
      {"cut \xe5\xbf", "cut \\xE5\\xBF"},                   // a sequence cut short
      {"bad \xff\xc0\xaf", "bad \\xFF\\xC0\\xAF"},          // never valid, overlong
      {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},
  };
  for (const auto& [raw, escaped] : cases) EXPECT_EQ(zlbs::escapeForLog(raw), escaped) << escaped;
}

TEST(SdkLogEscape, EveryLineReachesTheSinkEscaped) {
  std::string seen;
  auto previous = zlbs::setLogSink([&](std::string_view line) { seen = std::string(line); });
  zlbs::sdkLog("one\ntwo");
  // Restored before `seen` dies, because the lambda holds it by reference.
  zlbs::setLogSink(previous);
  EXPECT_EQ(seen, "one\\ntwo");
}

}  // namespace
