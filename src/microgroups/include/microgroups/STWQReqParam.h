#pragma once
// The key of one micro-group message list, passed by value. Two keys that
// differ only in wqType name the same list: wqType travels with every
// request but does not select the engine.
//
//   a group's timeline   {group type, 0, 0, 0, group id}
//   mentions of the user {0, 2, 0, 0, 0}

#include <cstdint>

struct _STWQReqParam {
  std::uint8_t wqType = 0;
  std::uint8_t msgType = 0;
  std::uint8_t contentType = 0;
  std::uint8_t subType = 0;
  std::int64_t wqId = 0;
};
