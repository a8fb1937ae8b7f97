#include "logic/NRMsgDeleteNotification.h"

#include "pf/core/NotificationCenter.h"
#include "protocol/ProtocolRecords.h"

std::optional<std::int64_t> deletedMsgIdOf(const pf::core::Notification& notification) {
  if (auto request = notification.object.objectAs<NRDeleteMsgRequest>()) return request->msgId();
  return std::nullopt;
}
