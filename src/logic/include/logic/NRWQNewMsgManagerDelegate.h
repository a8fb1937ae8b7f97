#pragma once
// What the micro-group new-message manager tells its one delegate. Every
// operation is optional (the default does nothing). The micro-group library
// implements the manager; the interface lives here so that the unread poll,
// which sits below it, can be that delegate.

#include <cstdint>

class NRWQNewMsgManagerDelegate {
 public:
  virtual ~NRWQNewMsgManagerDelegate() = default;
  // A new-message or mention request failed with the reply's error type.
  virtual void wqNewMsgManagerRequestFailedWithErrCode(std::int32_t errCode) {}
  // The current account's new micro-group mentions (0 or more).
  virtual void wqNewMsgManagerDidGetNewMentioned(std::int32_t count) {}
  // New-message counts of the groups arrived.
  virtual void wqNewMsgManagerDidGetNewMsgAmount() {}
};
