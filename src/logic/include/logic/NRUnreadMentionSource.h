#pragma once
// The micro-group new-message manager as the unread poll reaches it. The
// micro-group library sits above the logic services, so it registers its
// manager here at start-up (setShared); until it does, the poll asks for no
// micro-group mentions and that counter keeps its value.
//
// The manager keeps a single delegate, not retained: the one set last hears
// the next reply.

#include <memory>

#include "foundation/DataModel.h"

class NRWQNewMsgManagerDelegate;

class NRUnreadMentionSource {
 public:
  virtual ~NRUnreadMentionSource() = default;

  // Makes `delegate` the only delegate, replacing any other.
  virtual void wqNewMsgManagerSetDelegate(const std::shared_ptr<NRWQNewMsgManagerDelegate>& delegate) = 0;
  // Clears the delegate only when it is `delegate` (compared by identity).
  virtual void wqNewMsgManagerRemoveDelegate(const NRWQNewMsgManagerDelegate* delegate) = 0;
  // Cancels a pending mention request and asks for the account's new
  // micro-group mentions; the answer goes to the delegate.
  virtual void wqNewMsgManagerRequestNewMentioned(const NROptString& accountId) = 0;

  // The registered manager, or null. Safe from any thread.
  static std::shared_ptr<NRUnreadMentionSource> shared();
  // Registers `source` (null removes it) and returns the one it replaced.
  static std::shared_ptr<NRUnreadMentionSource> setShared(std::shared_ptr<NRUnreadMentionSource> source);
};
