#pragma once
// The body of a byte-range download and the range the server reported.
// Offsets and lengths are 64-bit.

#include <cstdint>
#include <optional>
#include <string>

#include "music/Mini_TTURLDataResponse.h"

class Mini_TTURLRangeDataResponse : public Mini_TTURLDataResponse {
 public:
  std::int64_t nRequestRangeStart = 0;
  std::int64_t nRequestRangeEnd = -1;  // negative: up to the end
  std::optional<std::string> nHostHeader;    // sent as "referer"
  std::optional<std::string> nCookieHeader;  // sent as "cookie"
  std::int64_t nContentLen = 0;
  std::int64_t nRangeStart = 0;
  std::int64_t nRangeTotalSize = 0;

  // The "Range" value asked for: "bytes= start-end", or "bytes= start-".
  std::string rangeHeaderValue() const;
  // Reads "bytes first-last/total" into nRangeStart and nRangeTotalSize;
  // pieces that are missing leave their fields as they were.
  void parseContentRange(const std::string& value);
};
