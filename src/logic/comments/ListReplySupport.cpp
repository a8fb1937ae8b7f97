/*
 * Reads a deleted message's id out of the differing objects that senders attach, trying each form
 * in turn, and hands a changed account face to a list's records.
 */
#include "comments/ListReplySupport.h"

#include "foundation/AccountFace.h"
#include "foundation/MessageRecords.h"
#include "logic/NRContextNumber.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRUnityCacheManager.h"

namespace nr_lists {

std::optional<std::int64_t> deletedMessageId(const pf::core::Value& object) {
  using Kind = pf::core::Value::Kind;
  if (object.kind() == Kind::Integer) return object.toInt64();
  if (auto request = object.objectAs<NRDeleteMsgRequest>()) return request->msgId();
  if (auto response = object.objectAs<NRBaseResponse>()) {
    if (auto request = std::dynamic_pointer_cast<NRDeleteMsgRequest>(response->request())) return request->msgId();
    // A response to some other kind of request names no deleted message, so the search ends here.
    return std::nullopt;
  }
  if (auto record = object.objectAs<NRDataMsgRecord>()) return record->msgId();
  if (auto number = object.objectAs<NRContextNumber>()) return number->value();
  return std::nullopt;
}

bool takeAccountFace(const pf::core::Notification& notification,
                     const std::vector<std::shared_ptr<NRDataMsgRecord>>& records) {
  const auto face = NRAccountFaceOf(notification);
  // Without a face in the notification the records are not touched and the result is false.
  return face && NRTakeFaceOfAccount(records, *face);
}

}  // namespace nr_lists
