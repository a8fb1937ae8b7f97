#pragma once
// The key of one message list: its kind (also the page type of its page
// cache), content and sub filters, and the timeline group id. A plain value,
// passed by value through engines, caches and stores.

#include <cstdint>

struct MsgTypeParam {
  std::uint8_t timeLineType = 0;    // 0 home, 2 @-me, 9/10 filtered @-me, 11 timeline group, ...
  std::uint8_t msgContentType = 0;  // content filter (0 none)
  std::uint8_t msgSubType = 0;      // sub filter (0 none)
  std::int64_t msgGroupId = 0;      // timeline group id; part of a list's key only for type 11

  friend bool operator==(const MsgTypeParam&, const MsgTypeParam&) = default;
};
