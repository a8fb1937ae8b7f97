// The private-message page cache: messages being sent, the upkeep of the
// conversation list and the removal of messages from a conversation.

#include <algorithm>
#include <mutex>

#include "privatemsg/PrivateMsgCacherRules.h"
#include "storage/NRPrivateMsgCacher.h"

using Guard = std::lock_guard<pf::core::RecursiveLock>;
using namespace privatemsg;

// ---- Sending ---------------------------------------------------------------------

void NRPrivateMsgCacher::insertMsgRecordForSending(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                                   const std::shared_ptr<NRDataPrivateMessage>& msgData,
                                                   const std::shared_ptr<NRDataPrivateUser>& privateUser) {
  // Any of the three arguments may be null. The front of both lists is their newest end.
  Guard g(lock_);
  if (record) {
    arrPrivateMsgRecord_.insert(arrPrivateMsgRecord_.begin(), record);
    // Only a record shown on top makes a new row.
    ++curDataSourceMsgCnt_;
  }
  if (msgData) arrPrivateMsg_.insert(arrPrivateMsg_.begin(), msgData);
  if (privateUser) storeUsers({privateUser});
  isMsgListUpdate_ = true;
}

void NRPrivateMsgCacher::updateMsgStateForSendMsg(std::int64_t msgId, std::int32_t msgState, std::int64_t realMsgId) {
  Guard g(lock_);
  const auto i = msgIndexForMsgId(msgId);
  if (i < 0) return;
  const auto& pm = arrPrivateMsg_[static_cast<std::size_t>(i)];
  pm->setMsgState(static_cast<std::uint8_t>(msgState));
  // The id given on this device is replaced once the message is sent, so later lookups have to use
  // realMsgId; with any other state that argument is ignored.
  if (msgState == kMsgStateSent && pm->message()) pm->message()->setMessageId(realMsgId);
  isMsgListUpdate_ = true;
}

void NRPrivateMsgCacher::updateImageUrlsForSendMsg(std::int64_t msgId, const std::string& imageUrl) {
  Guard g(lock_);
  // Message and record are looked up separately, since either list may hold the id without the
  // other.
  const auto i = msgIndexForMsgId(msgId);
  if (i >= 0) {
    const auto& pm = arrPrivateMsg_[static_cast<std::size_t>(i)];
    if (pm->message()) pm->message()->setImageUrls(NRMakeList<std::string>({imageUrl}));
    isMsgListUpdate_ = true;
  }
  const auto r = recordIndexForMsgId(msgId);
  if (r >= 0) {
    if (const auto& record = arrPrivateMsgRecord_[static_cast<std::size_t>(r)]->messageRecord()) {
      record->setImageUrl(imageUrl);
    }
  }
}

// ---- Conversation list -----------------------------------------------------------

void NRPrivateMsgCacher::updateMsgRecordAndDataForMainPage(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                                           const std::shared_ptr<NRDataPrivateMessage>& msgData,
                                                           const std::string& sessionId) {
  Guard g(lock_);
  const auto i = recordIndexForPartner(sessionId);
  if (i >= 0) {
    if (record) {
      // The new newest record keeps the entry's partner (counts, profile).
      // The same message shown again keeps the entry's place among
      // conversations of equal times; a new one goes before them (the sort
      // is stable, so either holds at every re-sort).
      const auto at = arrPrivateMsgRecord_.begin() + i;
      const auto old = *at;
      if (old->privateUser()) record->setPrivateUser(old->privateUser());
      if (msgIdOf(*old) == msgIdOf(*record)) {
        *at = record;
      } else {
        arrPrivateMsgRecord_.erase(at);
        arrPrivateMsgRecord_.insert(arrPrivateMsgRecord_.begin(), record);
      }
    }
  } else if (record) {
    arrPrivateMsgRecord_.push_back(record);
    ++curDataSourceMsgCnt_;
  }
  if (msgData) updatePrivateMsgDataForMsgList(msgData, sessionId);
  sortMsgRecordsList();
  if (record && record->privateUser()) {
    // A profile already in the dictionary is not overwritten. A missing one has to be added,
    // because the main page save drops messages whose partner has no user there.
    const auto partner = partnerOf(*record);
    if (partner && !dictPrivateUser_.count(upperKey(*partner))) storeUsers({record->privateUser()});
  }
}

void NRPrivateMsgCacher::updatePrivateMsgDataForMsgList(const std::shared_ptr<NRDataPrivateMessage>& msgData,
                                                        const std::string& sessionId) {
  Guard g(lock_);
  if (!msgData) return;
  // The partner's old entry goes first. The new one is appended before a stable sort, so it ends
  // up behind entries of equal time: times 50 and 40 plus a new 40 give 50, old 40, new 40.
  const auto i = msgIndexForPartner(sessionId);
  if (i >= 0) arrPrivateMsg_.erase(arrPrivateMsg_.begin() + i);
  arrPrivateMsg_.push_back(msgData);
  std::stable_sort(arrPrivateMsg_.begin(), arrPrivateMsg_.end(), newerFirst<NRDataPrivateMessage>);
  isMsgListUpdate_ = true;
}

void NRPrivateMsgCacher::updateUnredMsgCntForMsgRecord(std::int32_t unreadCount, const std::string& sessionId) {
  Guard g(lock_);
  const auto i = recordIndexForPartner(sessionId);
  if (i < 0) return;
  if (const auto& user = arrPrivateMsgRecord_[static_cast<std::size_t>(i)]->privateUser()) {
    user->setTargetUnreadCount(unreadCount);
  }
}

void NRPrivateMsgCacher::removeRecordForMainPage(const std::string& sessionId) {
  Guard g(lock_);
  bool changed = false;
  const auto i = recordIndexForPartner(sessionId);
  if (i >= 0) {
    arrPrivateMsgRecord_.erase(arrPrivateMsgRecord_.begin() + i);
    curDataSourceMsgCnt_ = std::max(0, curDataSourceMsgCnt_ - 1);
    changed = true;
  }
  const auto removed =
      std::erase_if(arrPrivateMsg_, [&sessionId](const auto& pm) { return samePartner(partnerOf(*pm), sessionId); });
  changed = changed || removed > 0;
  // The erase stands left of the || because the right side is skipped when the left is true; the
  // other way round, the user would stay behind after a record or message was removed.
  changed = dictPrivateUser_.erase(upperKey(sessionId)) > 0 || changed;
  if (changed) isMsgListUpdate_ = true;
}

std::set<std::string> NRPrivateMsgCacher::accoutIdSetForMainPage() const {
  Guard g(lock_);
  std::set<std::string> ids;
  for (const auto& r : arrPrivateMsgRecord_) {
    if (const auto partner = partnerOf(*r)) ids.insert(*partner);
  }
  return ids;
}

// ---- Conversation ----------------------------------------------------------------

void NRPrivateMsgCacher::removeMsgRecordAndData(const std::set<std::int32_t>& positions,
                                                const std::set<std::int64_t>& delMsgIdSet) {
  Guard g(lock_);
  std::int32_t removedVisible = 0;
  // Positions refer to the list as it was before the call. Going from the highest down keeps the
  // lower ones valid: with {1, 3}, erasing 3 first leaves 1 pointing at the same record.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    const auto pos = *it;
    if (pos < 0 || pos >= static_cast<std::int32_t>(arrPrivateMsgRecord_.size())) continue;
    arrPrivateMsgRecord_.erase(arrPrivateMsgRecord_.begin() + pos);
    // The shown count is not lowered inside the loop, so original positions are compared: with 3
    // rows shown and positions {1, 3}, just position 1 counts and 2 shown rows remain.
    if (pos < curDataSourceMsgCnt_) ++removedVisible;
  }
  curDataSourceMsgCnt_ = std::max(0, curDataSourceMsgCnt_ - removedVisible);
  for (const auto id : delMsgIdSet) {
    const auto i = msgIndexForMsgId(id);
    if (i >= 0) arrPrivateMsg_.erase(arrPrivateMsg_.begin() + i);
  }
  isMsgListUpdate_ = true;
}

// Leaving messages stay in the lists; the conversation save and newestKeptMsgData pass over them.
// Taking an id out again changes what a save writes as well, so the page is marked in both
// directions.
void NRPrivateMsgCacher::setMsgsLeaving(const std::set<std::int64_t>& ids, bool leaving) {
  Guard g(lock_);
  for (const auto id : ids) {
    if (leaving)
      leaving_.insert(id);
    else
      leaving_.erase(id);
  }
  isMsgListUpdate_ = true;
}

std::set<std::int64_t> NRPrivateMsgCacher::leavingMsgIds() const {
  Guard g(lock_);
  return leaving_;
}

std::shared_ptr<NRDataPrivateMessage> NRPrivateMsgCacher::newestKeptMsgData() const {
  Guard g(lock_);
  std::shared_ptr<NRDataPrivateMessage> newest;
  for (const auto& pm : arrPrivateMsg_) {
    if (!pm || !pm->message() || leaving_.count(msgIdOf(*pm))) continue;
    // The search does not rely on the order of the list. Of equal times the first one met wins,
    // since newerFirst is a strict comparison.
    if (!newest || newerFirst(pm, newest)) newest = pm;
  }
  return newest;
}

void NRPrivateMsgCacher::setAllLeaving(bool leaving) {
  Guard g(lock_);
  // Kept apart from the single ids, so clearing it leaves the marks of setMsgsLeaving in force.
  // While it is set, the conversation save writes an empty message list.
  allLeaving_ = leaving;
  isMsgListUpdate_ = true;
}

void NRPrivateMsgCacher::setPartnerLeaving(const std::string& sessionId, bool leaving) {
  Guard g(lock_);
  if (leaving)
    leavingPartners_.insert(upperKey(sessionId));
  else
    leavingPartners_.erase(upperKey(sessionId));
  isMsgListUpdate_ = true;
}

void NRPrivateMsgCacher::setPartnerMsgsLeaving(const std::string& sessionId, const std::set<std::int64_t>& leavingIds,
                                               const std::shared_ptr<NRDataPrivateMessage>& keptInstead) {
  Guard g(lock_);
  // An empty set lifts the mark; otherwise the new ids replace the partner's earlier ones and are
  // not added to them. With a null keptInstead the main page save leaves the conversation out if
  // its entry has one of these ids.
  if (leavingIds.empty())
    partnerMsgsLeaving_.erase(upperKey(sessionId));
  else
    partnerMsgsLeaving_[upperKey(sessionId)] = {leavingIds, keptInstead};
  isMsgListUpdate_ = true;
}

std::int32_t NRPrivateMsgCacher::removeMsgsTheServerNoLongerLists(const std::set<std::int64_t>& answeredIds,
                                                                  std::optional<std::int64_t> oldestAnswered) {
  Guard g(lock_);
  // A message is gone when its state is 0, the answer lacks it and it is not older than the answer
  // reaches. With answered ids 100 and 120 and oldest 100, id 110 goes and 90 stays. Without an
  // oldest id there is no lower bound.
  auto gone = [&](std::int32_t state, std::int64_t id) {
    return state == 0 && !answeredIds.count(id) && (!oldestAnswered || id >= *oldestAnswered);
  };
  std::set<std::int64_t> removedIds;
  std::int32_t removedVisible = 0;
  // Walking from the end means an erase does not shift the positions still to be visited, so the
  // shown count is compared with original positions.
  for (std::int32_t i = static_cast<std::int32_t>(arrPrivateMsgRecord_.size()) - 1; i >= 0; --i) {
    const auto& r = arrPrivateMsgRecord_[static_cast<std::size_t>(i)];
    const auto id = msgIdOf(*r);
    if (!gone(r->msgState(), id)) continue;
    // A gap below the message stays below the next older one.
    if (gapInfo_.erase(id) && i + 1 < static_cast<std::int32_t>(arrPrivateMsgRecord_.size()))
      gapInfo_.insert(msgIdOf(*arrPrivateMsgRecord_[static_cast<std::size_t>(i + 1)]));
    if (i < curDataSourceMsgCnt_) ++removedVisible;
    removedIds.insert(id);
    arrPrivateMsgRecord_.erase(arrPrivateMsgRecord_.begin() + i);
  }
  const auto rawRemoved = std::erase_if(arrPrivateMsg_, [&](const auto& pm) { return gone(pm->msgState(), msgIdOf(*pm)); });
  // The two lists are filtered separately. If just raw messages went, the page is still marked for
  // saving, but nothing is posted and the result is 0.
  if (removedIds.empty() && rawRemoved == 0) return 0;
  curDataSourceMsgCnt_ = std::max(0, curDataSourceMsgCnt_ - removedVisible);
  if (newestRefreshMsgRecord_ && removedIds.count(msgIdOf(*newestRefreshMsgRecord_))) newestRefreshMsgRecord_.reset();
  if (newestRefreshMsgData_ && removedIds.count(msgIdOf(*newestRefreshMsgData_))) newestRefreshMsgData_.reset();
  isMsgListUpdate_ = true;
  if (!removedIds.empty()) postDeleteNotification(removedIds);
  return static_cast<std::int32_t>(removedIds.size());
}
