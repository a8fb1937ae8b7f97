/*
 * Posts and reads the notification that a message was deleted, with a delete request as the
 * carrier of its id.
 */
#include "logic/NRMsgDeleteNotification.h"

#include <memory>

#include "pf/core/NotificationCenter.h"
#include "protocol/ProtocolRecords.h"

std::optional<std::int64_t> deletedMsgIdOf(const pf::core::Notification& notification) {
  if (auto request = notification.object.objectAs<NRDeleteMsgRequest>()) return request->msgId();
  return std::nullopt;
}

void postMsgGoneNotification(std::int64_t msgId) {
  // Zero stands for no known id, as in deleteReply() without a request.
  if (msgId == 0) return;
  auto gone = std::make_shared<NRDeleteMsgRequest>();
  gone->setMsgId(msgId);
  pf::core::NotificationCenter::defaultCenter().post(kMsgDeleteCommonNotification, pf::core::Value(gone));
}
