// The local list of a timeline page cache (the raw messages written to the
// store, per batch number) and the page's reads from and writes to the store.

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_set>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Thread.h"
#include "storage/NRPersistentStore.h"
#include "storage/NRMsgMemoryCacher.h"
#include "storage/StoreResult.h"

using Guard = std::lock_guard<pf::core::RecursiveLock>;

namespace {

// Size of the read done while the caller waits. Whatever else localLimit() allows is read
// afterwards on a background thread.
constexpr std::uint32_t kFirstPageLocalMsgCnt = 10;

// Stamps one batch number on a list. A null list and null items are skipped, so callers can pass
// on optional lists as they got them.
template <class T>
void setBatch(const NRList<std::shared_ptr<T>>& list, std::int32_t batch) {
  if (!list) return;
  for (const auto& item : *list) {
    if (item) item->setGroupId(batch);
  }
}

}  // namespace

// ---- Local list --------------------------------------------------------------

void NRMsgMemoryCacher::modifyMsgListInLocal(std::int32_t index, const Messages& msgList,
                                             const NRMessageList& refMsgList,
                                             const NRSimpleAccountList& refAccountList) {
  // One number is taken for the whole call, because messages, quoted messages and accounts must
  // share the key under which saveRawMsgDataToLocal later finds them again.
  const auto batch = static_cast<std::int32_t>(NRConfig::sharedInstance()->serialNumber());
  for (const auto& m : msgList) m->setGroupId(batch);
  setBatch(refMsgList, batch);
  setBatch(refAccountList, batch);
  // A null list leaves whatever the batch already had in the map, while an empty one replaces it.
  if (refMsgList) refMsgDictInLocal_[batch] = NRMakeList(*refMsgList);
  if (refAccountList) refSimpleAccountDictInLocal_[batch] = NRMakeList(*refAccountList);

  // An index outside the list is pulled to its nearest end: in a list of 10, -1 inserts at the
  // front and 15 appends.
  const auto at = std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(msgListInLocal_.size()));
  msgListInLocal_.insert(msgListInLocal_.begin() + at, msgList.begin(), msgList.end());

  const std::int32_t limit = localLimit();
  // The list is cut from its tail. With a limit of 10 and 12 messages, those at index 10 and 11
  // go, and their batches become candidates for removal from both maps.
  if (static_cast<std::int32_t>(msgListInLocal_.size()) > limit) {
    std::set<std::int32_t> dropped;
    for (std::size_t i = limit; i < msgListInLocal_.size(); ++i) dropped.insert(msgListInLocal_[i]->groupId());
    // The batch of the last message kept still needs its quoted messages.
    dropped.erase(msgListInLocal_[limit - 1]->groupId());
    for (const std::int32_t b : dropped) {
      refMsgDictInLocal_.erase(b);
      refSimpleAccountDictInLocal_.erase(b);
    }
    msgListInLocal_.erase(msgListInLocal_.begin() + limit, msgListInLocal_.end());
  }
  // Without this flag saveRawMsgDataToLocal writes nothing.
  isMsgListInLocalUpdate_ = true;
}

// ---- Reading the store -----------------------------------------------------------

void NRMsgMemoryCacher::executeLoadNewestLocalMsgToCache(const std::shared_ptr<NRPersistentStore>& store,
                                                         std::uint32_t msgCnt) {
  // Takes no lock itself, so callers hold lock_ already. Without a store it returns with the
  // finish flag and the cursor unchanged.
  if (!store) return;
  NRMessageList msgs;
  NRMessageList refMsgs;
  NRSimpleAccountList accounts;
  store->getMessage(pageTypeParam(), static_cast<std::int32_t>(msgCnt), curLoadLocalMsgRefMsgId_,
                    curLoadLocalMsgRefMsgTime_, &refMsgDictInLocal_, &refSimpleAccountDictInLocal_, &msgs, &refMsgs,
                    &accounts);
  Messages read;
  if (msgs) {
    for (const auto& m : *msgs) {
      if (m) read.push_back(m);
    }
  }
  // Nothing usable came back, so the store counts as read to its end and loadLeftLocalMsgToCache
  // will not ask again. The cursor stays where it was.
  if (read.empty()) {
    isLoadLocalMsgFinish_ = true;
    return;
  }
  const Records records = buildRecords(read, refMsgs, accounts);
  // Display records and raw messages are both appended, in the order read. The local list is not
  // flagged as changed, since these messages came from the store.
  msgRecordCache_.insert(msgRecordCache_.end(), records.begin(), records.end());
  msgListInLocal_.insert(msgListInLocal_.end(), read.begin(), read.end());
  isLoadLocalMsgFinish_ = false;
  // The last message read becomes the cursor, and the next read starts from its id and time.
  curLoadLocalMsgRefMsgId_ = read.back()->messageId();
  curLoadLocalMsgRefMsgTime_ = read.back()->time();
}

void NRMsgMemoryCacher::loadNewestMsgToCacheFromLocal(const std::shared_ptr<NRPersistentStore>& store,
                                                      std::uint32_t msgCnt) {
  Guard g(lock_);
  // Set here too, so that a later loadFirstPageFromLocal neither repeats the first read nor starts
  // its background load.
  isDidLoadLocalMsg_ = true;
  executeLoadNewestLocalMsgToCache(store, msgCnt);
}

void NRMsgMemoryCacher::loadFirstPageFromLocal(std::int32_t requestPageSize) {
  Guard g(lock_);
  if (!isDidLoadLocalMsg_) {
    isDidLoadLocalMsg_ = true;
    const auto store = persistentStore_.lock();
    // The store is held weakly and may be gone by now; the load then does nothing.
    executeLoadNewestLocalMsgToCache(store, kFirstPageLocalMsgCnt);
    auto self = std::static_pointer_cast<NRMsgMemoryCacher>(shared_from_this());
    // The lambda holds a shared pointer, so the cacher lives until the load ends. The load needs
    // lock_ as well and can only begin its work once this method has let go of it.
    backgroundLoad_ = pf::core::Thread::start("msgcache-left-load", [self] {
      self->loadLeftLocalMsgToCache(self->persistentStore());
    });
  }
  // A count already set wins over the requested size, and neither may exceed the records held.
  // With 10 records and a page size of 20 the count becomes 10, and the next call starts from that
  // 10, not from 20.
  const std::int32_t wanted = curDataSourceMsgCnt_ != 0 ? curDataSourceMsgCnt_ : requestPageSize;
  curDataSourceMsgCnt_ = std::min(static_cast<std::int32_t>(msgRecordCache_.size()), wanted);
}

void NRMsgMemoryCacher::waitUntilBackgroundLoadFinished() {
  std::shared_ptr<pf::core::Thread> thread;
  {
    Guard g(lock_);
    // Only the pointer is fetched under the lock. The load itself takes lock_, so waiting while
    // holding it would never end; for the same reason callers must not hold it.
    thread = backgroundLoad_;
  }
  if (thread) thread->waitUntilFinished();
}

void NRMsgMemoryCacher::loadLeftLocalMsgToCache(const std::shared_ptr<NRPersistentStore>& store) {
  Guard g(lock_);
  isDidLoadLocalMsg_ = true;
  const std::int32_t limit = localLimit();
  const auto localCount = static_cast<std::int32_t>(msgListInLocal_.size());
  // Only the room left is filled: with a limit of 50 and 10 messages held, at most 40 are asked
  // for.
  if (isLoadLocalMsgFinish_ || localCount >= limit || !store) return;

  NRMessageList msgs;
  NRMessageList refMsgs;
  NRSimpleAccountList accounts;
  store->getMessage(pageTypeParam(), limit - localCount, curLoadLocalMsgRefMsgId_, curLoadLocalMsgRefMsgTime_,
                    &refMsgDictInLocal_, &refSimpleAccountDictInLocal_, &msgs, &refMsgs, &accounts);
  // A page read twice from the same cursor gives the same messages again;
  // those already held are left out.
  std::unordered_set<std::int64_t> held;
  for (const auto& r : msgRecordCache_) held.insert(r->msgId());
  for (const auto& m : msgListInLocal_) held.insert(m->messageId());
  Messages read;
  if (msgs) {
    for (const auto& m : *msgs) {
      if (m && !held.count(m->messageId())) read.push_back(m);
    }
  }
  // The cursor and the finish flag are left alone here, even when nothing new was read.
  if (read.empty()) return;
  saveLeftLocalMsgToCache(curLoadLocalMsgRefMsgId_, buildRecords(read, refMsgs, accounts), read);
}

void NRMsgMemoryCacher::saveLeftLocalMsgToCache(std::int64_t refMsgId, const Records& records,
                                                const Messages& msgList) {
  const std::int32_t c = getMsgIndexInCache(refMsgId);
  const auto count = static_cast<std::int32_t>(msgRecordCache_.size());
  // Older records belong straight after the cursor message. If that is the last record, or the
  // cache is empty, they are appended; if it lies further up, they go in right behind it. When a
  // cache with records lacks the cursor message, they are not added, as their place is unknown.
  if (c == count - 1 || (c < 0 && count == 0)) {
    msgRecordCache_.insert(msgRecordCache_.end(), records.begin(), records.end());
  } else if (c >= 0) {
    msgRecordCache_.insert(msgRecordCache_.begin() + c + 1, records.begin(), records.end());
  }
  // The local list grows only where it already reaches the cursor; what it
  // gains came from the store, so a write still pending stays pending.
  if (const std::int32_t l = getMsgIndexInLocal(refMsgId); l >= 0) {
    msgListInLocal_.insert(msgListInLocal_.begin() + l + 1, msgList.begin(), msgList.end());
  }
}

// ---- Writing the store -------------------------------------------------------------

NRMsgMemoryCacher::Messages NRMsgMemoryCacher::msgListForSavingToLocal() const {
  std::size_t end = msgListInLocal_.size();
  // While gaps are noted, the list is saved only up to and including its first marked message:
  // with marks at index 3 and 7, messages 0 to 3 are written. If none in the list is marked, all
  // of it is.
  if (!msgGapInfo_.empty()) {
    for (std::size_t i = 0; i < msgListInLocal_.size(); ++i) {
      if (isMarked(msgListInLocal_[i]->messageId())) {
        end = i + 1;
        break;
      }
    }
  }
  Messages result;
  std::unordered_set<std::int64_t> seen;
  for (std::size_t i = 0; i < end; ++i) {
    // Of messages with the same id the first in the list is kept, and the order stays.
    if (seen.insert(msgListInLocal_[i]->messageId()).second) result.push_back(msgListInLocal_[i]);
  }
  return result;
}

void NRMsgMemoryCacher::saveRawMsgDataToLocal(const std::shared_ptr<NRPersistentStore>& store) {
  Guard g(lock_);
  // The lock is held through the write, so a change made under it cannot slip in between taking
  // the snapshot and clearing the flag, where it would be lost to the next save.
  if (!isMsgListInLocalUpdate_ || !store) return;
  const Messages msgs = msgListForSavingToLocal();
  // A set, so each batch adds its quoted messages and accounts once, however many of its messages
  // are saved. Batches with no message in the snapshot add nothing.
  std::set<std::int32_t> batches;
  for (const auto& m : msgs) batches.insert(m->groupId());
  Messages refMsgs;
  std::vector<std::shared_ptr<NRDataSimpleAccount>> accounts;
  for (const std::int32_t b : batches) {
    if (auto it = refMsgDictInLocal_.find(b); it != refMsgDictInLocal_.end() && it->second) {
      refMsgs.insert(refMsgs.end(), it->second->begin(), it->second->end());
    }
    if (auto it = refSimpleAccountDictInLocal_.find(b); it != refSimpleAccountDictInLocal_.end() && it->second) {
      accounts.insert(accounts.end(), it->second->begin(), it->second->end());
    }
  }
  const MsgTypeParam page = pageTypeParam();
  // A write that failed stays pending and is tried again by the next save.
  if (store->saveMessages(msgs, refMsgs, accounts, page) != kNRStoreOk) return;
  isMsgListInLocalUpdate_ = false;

  // Reached only after a successful write, and the setting is touched only if it is not yet on for
  // this timeline type and group.
  if (page.msgContentType == 0 && page.msgSubType == 0 &&
      !NRConfig::isValidOfSubTypeField(page.timeLineType, page.msgGroupId)) {
    NRConfig::setValidOfSubTypeField(true, page.timeLineType, page.msgGroupId);
  }
}
