#pragma once
// NRWQNewMsgManager: new-message counts of micro-groups ("getWQMsgAmount")
// and the count of new group messages that mention the user ("getWQCount").
// Per-group counts are kept for the process and replaced only by later
// answers. One delegate, not retained, but an answer goes to the delegates
// that asked for it: each request remembers the delegate current when it was
// sent, and a request that replaces a pending one of the same kind takes over
// its askers, so the micro-group poller and the unread poll never swallow
// each other's answers. Every request ends in exactly one call to each asker: an answer whose counts do not match the groups
// asked, or a negative mention count, is a failure (-10005). Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "microgroups/NRWQNewMsgManagerProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRBaseRequest;

inline constexpr const char* kNotificationForPeltoGroupGetMsgAmount = "NotificationForPeltoGroupGetMsgAmount";
inline constexpr const char* kNotificationForPeltoGroupGetMentioned = "NotificationForPeltoGroupGetMentioned";

class NRWQNewMsgManager : public pf::core::Object, public NRWQNewMsgManagerProtocol {
 public:
  static std::shared_ptr<NRWQNewMsgManager> shareInstance();
  static std::shared_ptr<NRWQNewMsgManager> setSharedManager(std::shared_ptr<NRWQNewMsgManager> manager);

  NRWQNewMsgManager();
  ~NRWQNewMsgManager() override;

  NR_WQ_NEW_MSG_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  // Clears the delegate when it is `delegate` (by identity).
  void wqNewMsgManagerRemoveDelegate(const NRWQNewMsgManagerDelegate* delegate);

  std::int32_t newMentioned() const { return newMentioned_; }

 private:
  using Askers = std::vector<std::weak_ptr<NRWQNewMsgManagerDelegate>>;
  struct Pending {
    std::shared_ptr<NRHandlerBase> token;
    std::shared_ptr<NRBaseRequest> sent;
    Askers askers;
  };
  std::shared_ptr<NRHandlerBase> send(Pending& pending, const std::shared_ptr<NRBaseRequest>& request);
  void processGetNewMsgAmountNotification(const pf::core::Notification& n);
  void processGetNewMentionedNotification(const pf::core::Notification& n);
  void allRequestsCancelled();
  static void reportFailure(const Askers& askers, std::int32_t code);

  std::weak_ptr<NRWQNewMsgManagerDelegate> delegate_;
  Pending requestWQNewMentionedContext_;
  Pending requestWQNewMsgContext_;
  std::map<std::int64_t, std::int32_t> newMsgAmount_;
  std::int32_t newMentioned_ = 0;
};
