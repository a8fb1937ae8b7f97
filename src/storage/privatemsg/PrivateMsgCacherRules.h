#pragma once
// Rules shared by the operations of the private-message page cache: the
// partner of a message or record, the send states kept only on this device,
// and the orders.

#include <cstdint>
#include <string>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "storage/NRPersistentStoreForPrivateMsg.h"

namespace privatemsg {

// Boxes of a raw message.
inline constexpr std::int8_t kBoxReceived = 1;
inline constexpr std::int8_t kBoxSent = 2;

// The partner as stored: the author of a received message, the account a
// sent message answers; absent for any other box.
inline NROptString partnerOf(const NRDataPrivateMessage& pm) {
  const auto& m = pm.message();
  if (!m) return std::nullopt;
  if (pm.msgBox() == kBoxReceived) return m->author();
  if (pm.msgBox() == kBoxSent) return m->parentAuthor();
  return std::nullopt;
}

inline NROptString partnerOf(const NRDataPrivateMsgRecord& record) {
  const auto& user = record.privateUser();
  if (!user || !user->simpleAccount()) return std::nullopt;
  return user->simpleAccount()->accountId();
}

// The dictionary key of an account id: upper case.
inline std::string upperKey(const std::string& accountId) {
  return NRPersistentStoreForPrivateMsg::sessionKey(accountId);
}

inline bool samePartner(const NROptString& a, const std::string& b) { return a && NRAccountIdEquals(*a, b); }

inline std::int64_t msgIdOf(const NRDataPrivateMessage& pm) { return pm.message() ? pm.message()->messageId() : 0; }
inline std::int32_t timeOf(const NRDataPrivateMessage& pm) { return pm.message() ? pm.message()->time() : 0; }
inline std::int64_t msgIdOf(const NRDataPrivateMsgRecord& r) { return r.messageRecord() ? r.messageRecord()->msgId() : 0; }
inline std::int32_t timeOf(const NRDataPrivateMsgRecord& r) { return r.messageRecord() ? r.messageRecord()->time() : 0; }

// Sending (1), failed (2) or a picture whose upload failed (4): a message of
// this device the server does not list yet.
inline bool isLocalOnlyState(std::int32_t state) { return state == 1 || state == 2 || state == 4; }
inline bool isLocalOnly(const NRDataPrivateMessage& pm) { return isLocalOnlyState(pm.msgState()); }
inline bool isLocalOnly(const NRDataPrivateMsgRecord& r) { return isLocalOnlyState(r.msgState()); }

// Newest first; equal times keep their order (used with stable sorts).
template <class T>
bool newerFirst(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  return timeOf(*a) > timeOf(*b);
}

}  // namespace privatemsg
