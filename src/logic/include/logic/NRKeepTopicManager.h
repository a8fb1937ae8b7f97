#pragma once
// NRKeepTopicManager: keeps or un-keeps one topic ("keepTopic"). A new
// operation cancels the one outstanding; the outcome goes only to the
// delegate whose identity the request context names. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRKeepTopicManagerProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;

inline constexpr const char* kNotificationOfKeepTopic = "NotificationOfKeepTopic";

class NRKeepTopicManager : public pf::core::Object, public NRKeepTopicManagerProtocol {
 public:
  static std::shared_ptr<NRKeepTopicManager> shareManager();
  static std::shared_ptr<NRKeepTopicManager> setSharedManager(std::shared_ptr<NRKeepTopicManager> manager);

  NRKeepTopicManager();
  ~NRKeepTopicManager() override;

  NR_KEEP_TOPIC_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

 private:
  void reply(const pf::core::Notification& n);
  void allCancelled();
  template <class F>
  void reportTo(const NRContextNumberRef& context, F call);

  std::vector<std::weak_ptr<NRKeepTopicManagerDelegate>> delegateArr_;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
  std::shared_ptr<NRBaseRequest> sent_;
};
