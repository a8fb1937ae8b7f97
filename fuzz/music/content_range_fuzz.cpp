// The Content-Range value of a music download comes from the server: any
// text is read without a fault; a range written as "<unit> <first>-<last>/
// <total>" in plain digits gives exactly those numbers, and pieces that are
// missing leave the fields as they were. The Range value asked for is always
// "bytes= <start>-[<end>]".
//
// Input: the header's value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "music/Mini_TTURLRangeDataResponse.h"

namespace {

constexpr std::int64_t kUnset = -7777;

// The digits of `text` as a number when it is 1 to 18 plain digits.
bool plainNumber(const std::string& text, std::int64_t& out) {
  if (text.empty() || text.size() > 18) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  Mini_TTURLRangeDataResponse range;
  range.nRangeStart = kUnset;
  range.nRangeTotalSize = kUnset;
  range.parseContentRange(value);

  const auto blank = value.find(' ');
  if (blank == std::string::npos && (range.nRangeStart != kUnset || range.nRangeTotalSize != kUnset)) std::abort();
  if (blank != std::string::npos) {
    const std::string rest = value.substr(blank + 1);
    const auto dash = rest.find('-');
    const auto slash = dash == std::string::npos ? std::string::npos : rest.find('/', dash + 1);
    if (dash == std::string::npos && range.nRangeStart != kUnset) std::abort();
    if (slash == std::string::npos && range.nRangeTotalSize != kUnset) std::abort();
    std::int64_t first = 0, last = 0, total = 0;
    if (slash != std::string::npos && plainNumber(rest.substr(0, dash), first) &&
        plainNumber(rest.substr(dash + 1, slash - dash - 1), last) && plainNumber(rest.substr(slash + 1), total)) {
      if (range.nRangeStart != first || range.nRangeTotalSize != total) std::abort();
    }
  }

  range.nRequestRangeStart = range.nRangeStart;
  range.nRequestRangeEnd = range.nRangeTotalSize;
  const std::string asked = range.rangeHeaderValue();
  if (asked.rfind("bytes= ", 0) != 0 || asked.find('-', 8) == std::string::npos) std::abort();
  return 0;
}
