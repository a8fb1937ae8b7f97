#pragma once
// What the conversation manager's files share: the cache facade, the post
// notification it hears and the call of every delegate in order.

#include <memory>

#include "private_messages/NRPrivateMessageSessionManage.h"
#include "storage/NRUnityCacheManager.h"

namespace nr_private_msg {

inline constexpr const char* kNotificationOfPostMsg = "NotificationOfPostMsg";

inline std::shared_ptr<NRUnityCacheManager> cachesInPrivateMessageSessionManage() {
  return NRUnityCacheManager::shareInstance();
}

}  // namespace nr_private_msg

template <class F>
void NRPrivateMessageSessionManage::report(F call) {
  const auto delegates = delegateArray_;
  for (const auto& weak : delegates)
    if (auto d = weak.lock()) call(*d);
}
