#pragma once
// The unread counters that screens reach through the logic facade: a list
// that finished a refresh clears the counter it stands for (a negative
// argument leaves that counter unchanged).

#include <cstdint>

#include "logic/NRLogicOperations.h"

// (result, operation, parameters, call on the controller X)
#define NR_UNREAD_COUNTER_PROTOCOL(OP, X)                                                                 \
  OP(void, setUnReadHome,                                                                                 \
     (std::int32_t unReadHome, std::int32_t unReadAtme, std::int32_t unReadDirect, std::int32_t unReadFollower), \
     X->setUnReadHome(unReadHome, unReadAtme, unReadDirect, unReadFollower))

class NRUnreadCounterProtocol {
 public:
  virtual ~NRUnreadCounterProtocol() = default;
  NR_UNREAD_COUNTER_PROTOCOL(NR_LOGIC_PURE, ~)
};
