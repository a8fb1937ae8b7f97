// The cache facade: private-message pages, forwarded to the conversation
// list's cache or to one conversation's cache.

#include <mutex>

#include "foundation/PrivateMessageRecords.h"
#include "storage/NRPageCacheDirectory.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StoreResult.h"

// ---- Conversation list ----------------------------------------------------------------

int NRUnityCacheManager::updateMsgRecordAndDataForMainPage(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                                           const std::shared_ptr<NRDataPrivateMessage>& msgData,
                                                           const std::string& sessionId) {
  // The cache is changed first and then written. A failed save returns its code but does not take
  // the change in memory back, so a later save can still write it.
  getPrivateMsgCacherForMainPage()->updateMsgRecordAndDataForMainPage(record, msgData, sessionId);
  return savePrivateMsgPagesToLocal(sessionId);
}

// Writes the conversation list and, if it is in memory, one conversation's page. Both writes are
// tried, and the first failure wins: if the list fails with one code and the page with another,
// the list's code is returned. lock_ is held throughout, so the periodic save cannot run between
// the two.
int NRUnityCacheManager::savePrivateMsgPagesToLocal(const std::string& sessionId) {
  std::lock_guard<pf::core::RecursiveLock> g(lock_);
  {
    // The periodic save keeps lock_ while its flag is up, so having lock_ and seeing the flag
    // means that this call came from inside that save. It then reports success without writing
    // anything itself.
    std::lock_guard guard(flagMutex_);
    if (isSavingMsgData_) return kNRStoreOk;  // a save of every page is under way on this thread
  }
  if (!persistentStore_ || !persistentStore_->curAccount()) return kNRStoreErrorNoStore;
  // The list first, as the periodic save does; each page writes only when
  // it changed.
  int result = kNRStoreOk;
  getPrivateMsgCacherForMainPage()->saveDataToLocalForMainPage(persistentStore_, &result);
  // Uses the lookup that may return null, so saving does not bring a page into memory merely to
  // write it.
  if (auto cache = existingPrivateMsgCacherForSessionPage(sessionId)) {
    const int session = cache->saveDataToLocalForSessionPage(persistentStore_);
    if (result == kNRStoreOk) result = session;
  }
  return result;
}

void NRUnityCacheManager::saveDataToCacheWhenRefreshForMainPage(const NRPrivateMessageList& msgList,
                                                                const NRPrivateUserList& privateUserList,
                                                                const NRSimpleAccountList& simpleAcctList,
                                                                bool hasGapEnd, std::int32_t requestPageSize,
                                                                std::int32_t* retNewMsgCnt) {
  // Changes the cache only. What a refresh brings reaches the store with the next save, from the
  // timer, an explicit call or the clean-up of the account.
  getPrivateMsgCacherForMainPage()->saveDataToCacheForRefresh(msgList, privateUserList, simpleAcctList, hasGapEnd,
                                                              requestPageSize, retNewMsgCnt);
}

void NRUnityCacheManager::saveDataToCacheWhenGetMoreForMainPage(const NRPrivateMessageList& msgList,
                                                                const NRPrivateUserList& privateUserList,
                                                                const NRSimpleAccountList& simpleAcctList,
                                                                bool hasGapEnd, std::int32_t requestPageSize,
                                                                std::int64_t refMsgId, std::int64_t refEndMsgId,
                                                                std::int32_t* retNewMsgCnt) {
  // As with a refresh, nothing is written here. The two reference ids go to the cache in this
  // order and have the same type, so swapping them would compile unnoticed.
  getPrivateMsgCacherForMainPage()->saveDataToCacheForGetMore(msgList, privateUserList, simpleAcctList, hasGapEnd,
                                                              requestPageSize, refMsgId, refEndMsgId, retNewMsgCnt);
}

bool NRUnityCacheManager::getNextPageMsgFromCacheForMainPage(std::int32_t requestPageSize, std::int64_t refMsgId,
                                                             std::int32_t* retMsgCnt, bool* retIsHasGap,
                                                             std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                                                             std::int64_t* retRefEndId, std::int32_t* retRefEndTime) {
  // lock_ is released once the lookup returns, so the cache does this work outside the facade's
  // lock. The out-pointers are passed on unchecked.
  return getPrivateMsgCacherForMainPage()->getNextPageMsgFromCache(
      requestPageSize, refMsgId, retMsgCnt, retIsHasGap, retRefBeginId, retRefBeginTime, retRefEndId, retRefEndTime);
}

void NRUnityCacheManager::loadFirstPageMsgForMainPage(std::int32_t count) {
  getPrivateMsgCacherForMainPage()->loadFirstPageMsgFromCache(count);
}

std::int32_t NRUnityCacheManager::numbersOfMsgRecordOfDataSourceForMainPage() {
  return getPrivateMsgCacherForMainPage()->numbersOfMsgRecordForDataSource();
}

// An index is a position at the moment of the call. An insert or removal between reading the count
// and asking for a record can shift it.
std::shared_ptr<NRDataPrivateMsgRecord> NRUnityCacheManager::msgRecordForCurIndexMainPage(std::int32_t index) {
  return getPrivateMsgCacherForMainPage()->msgRecordForCurIndex(index);
}

std::shared_ptr<NRDataPrivateMsgRecord> NRUnityCacheManager::lastMsgRecordForDataSourceMainPage() {
  return getPrivateMsgCacherForMainPage()->lastMsgRecordForDataSource();
}

// Returned by value, so the caller can walk the ids while the list changes. The second pass takes
// its conversations from the same set.
std::set<std::string> NRUnityCacheManager::accountIdSetForMainPage() {
  return getPrivateMsgCacherForMainPage()->accoutIdSetForMainPage();
}

void NRUnityCacheManager::updateUnredMsgCntForMsgRecordOfMainPage(std::int32_t unreadCount,
                                                                  const std::string& sessionId) {
  // Unlike updateMsgRecordAndDataForMainPage(), this does not save; the new count stays in memory
  // until the next save.
  getPrivateMsgCacherForMainPage()->updateUnredMsgCntForMsgRecord(unreadCount, sessionId);
}

int NRUnityCacheManager::removeRecordForMainPage(const std::string& sessionId) {
  // Memory is cleared before the store. In the other order, a periodic save starting in between
  // could write the conversation back from its caches after its rows were deleted.
  getPrivateMsgCacherForMainPage()->removeRecordForMainPage(sessionId);
  {
    std::lock_guard<pf::core::RecursiveLock> g(lock_);
    pageCacheDirectory_->removePrivateMsgCacherForSessionPage(sessionId);
  }
  // Stored partner ids are upper case and the list's row is matched exactly:
  // an id given in another case must still remove it.
  const int listed = persistentStore_->removeRecordForMainPage(NRPersistentStoreForPrivateMsg::sessionKey(sessionId));
  const int messages = persistentStore_->removeAllRecordsForSessionPage(sessionId);
  // Both deletions have run by now, whatever the first returned. A failure of the list row takes
  // precedence; otherwise the result of deleting the messages is returned.
  return listed != kNRStoreOk ? listed : messages;
}

// ---- One conversation -------------------------------------------------------------------

std::int32_t NRUnityCacheManager::totalMsgRecordCntForSessionPage(const std::string& sessionId) {
  // The calls for one conversation use the lookup whose result needs no null check, not the
  // existing-only one. Asking about a conversation does not load its messages from the store here,
  // so the count covers what the cache holds.
  return getPrivateMsgCacherForSessionPage(sessionId)->totalMsgRecordCnt();
}

void NRUnityCacheManager::sortMsgRecordListForSessionPage(const std::string& sessionId) {
  getPrivateMsgCacherForSessionPage(sessionId)->sortMsgRecordsList();
}

std::shared_ptr<NRDataPrivateMessage> NRUnityCacheManager::msgDataForMsgIdOfSessionPage(std::int64_t msgId,
                                                                                        const std::string& sessionId) {
  // Looks up by message id, which stays valid when positions shift;
  // msgDataForCurIndexOfSessionPage() is the lookup by position.
  return getPrivateMsgCacherForSessionPage(sessionId)->msgDataForMsgId(msgId);
}

void NRUnityCacheManager::saveDataToCacheWhenRefreshForSessionPage(const NRPrivateMessageList& msgList,
                                                                   const NRPrivateUserList& privateUserList,
                                                                   const NRSimpleAccountList& simpleAcctList,
                                                                   bool hasGapEnd, std::int32_t requestPageSize,
                                                                   const std::string& sessionId,
                                                                   std::int32_t* retNewMsgCnt) {
  // Touches this conversation's cache only. The row in the conversation list does not follow by
  // itself; the caller updates it through the main-page methods.
  getPrivateMsgCacherForSessionPage(sessionId)->saveDataToCacheForRefresh(msgList, privateUserList, simpleAcctList,
                                                                          hasGapEnd, requestPageSize, retNewMsgCnt);
}

void NRUnityCacheManager::saveDataToCacheWhenGetMoreForSessionPage(
    const NRPrivateMessageList& msgList, const NRPrivateUserList& privateUserList,
    const NRSimpleAccountList& simpleAcctList, bool hasGapEnd, std::int32_t requestPageSize, std::int64_t refMsgId,
    std::int64_t refEndMsgId, const std::string& sessionId, std::int32_t* retNewMsgCnt) {
  // The list's row is left alone here too, and nothing is written until the next save.
  getPrivateMsgCacherForSessionPage(sessionId)->saveDataToCacheForGetMore(
      msgList, privateUserList, simpleAcctList, hasGapEnd, requestPageSize, refMsgId, refEndMsgId, retNewMsgCnt);
}

bool NRUnityCacheManager::getNextPageMsgFromCacheForSessionPage(std::int32_t requestPageSize, std::int64_t refMsgId,
                                                                const std::string& sessionId, std::int32_t* retMsgCnt,
                                                                bool* retIsHasGap, std::int64_t* retRefBeginId,
                                                                std::int32_t* retRefBeginTime,
                                                                std::int64_t* retRefEndId,
                                                                std::int32_t* retRefEndTime) {
  // The bool and the out-values are the cache's own answer. The facade does not fall back to the
  // store when the cache has no further page.
  return getPrivateMsgCacherForSessionPage(sessionId)->getNextPageMsgFromCache(
      requestPageSize, refMsgId, retMsgCnt, retIsHasGap, retRefBeginId, retRefBeginTime, retRefEndId, retRefEndTime);
}

void NRUnityCacheManager::loadFirstPageMsgForSessionPage(std::int32_t count, const std::string& sessionId) {
  // The count is not checked here, so zero or a negative number reaches the cache as given.
  getPrivateMsgCacherForSessionPage(sessionId)->loadFirstPageMsgFromCache(count);
}

std::int32_t NRUnityCacheManager::numbersOfMsgRecordOfDataSourceForSessionPage(const std::string& sessionId) {
  return getPrivateMsgCacherForSessionPage(sessionId)->numbersOfMsgRecordForDataSource();
}

std::shared_ptr<NRDataPrivateMsgRecord> NRUnityCacheManager::msgRecordForCurIndexSessionPage(
    std::int32_t index, const std::string& sessionId) {
  return getPrivateMsgCacherForSessionPage(sessionId)->msgRecordForCurIndex(index);
}

std::shared_ptr<NRDataPrivateMsgRecord> NRUnityCacheManager::lastMsgRecordForDataSourceSessionPage(
    const std::string& sessionId) {
  // The record is shared with the caller, not copied by the facade, so changing it may change what
  // others holding the same record see.
  return getPrivateMsgCacherForSessionPage(sessionId)->lastMsgRecordForDataSource();
}

std::shared_ptr<NRDataPrivateMsgRecord> NRUnityCacheManager::newestMsgRecordForRefreshOfSessionPage(
    const std::string& sessionId) {
  return getPrivateMsgCacherForSessionPage(sessionId)->newestRefreshMsgRecord();
}

std::shared_ptr<NRDataPrivateMsgRecord> NRUnityCacheManager::newestReceivedMsgRecordOfSessionPage(
    const std::string& sessionId) {
  return getPrivateMsgCacherForSessionPage(sessionId)->newestReceivedMsgRecord();
}

NRPrivateMsgRecordList NRUnityCacheManager::msgRecordListOfNewAddForGetMoreForSessionPage(
    const std::string& sessionId) {
  return getPrivateMsgCacherForSessionPage(sessionId)->msgRecordListOfNewAddForGetMore();
}

std::shared_ptr<NRDataPrivateMessage> NRUnityCacheManager::newestMsgDataForRefreshOfSessionPage(
    const std::string& sessionId) {
  return getPrivateMsgCacherForSessionPage(sessionId)->newestRefreshMsgData();
}

int NRUnityCacheManager::insertMsgRecordForSendingOfSessionPage(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                                                const std::shared_ptr<NRDataPrivateMessage>& msgData,
                                                                const std::shared_ptr<NRDataPrivateUser>& privateUser,
                                                                const std::string& sessionId) {
  // Saved at once instead of waiting for the timer, so that a message being sent is in the store
  // even if the process ends before the next periodic save. The returned code speaks of that save,
  // not of the sending, and the message stays in the cache when the save fails.
  getPrivateMsgCacherForSessionPage(sessionId)->insertMsgRecordForSending(record, msgData, privateUser);
  return savePrivateMsgPagesToLocal(sessionId);
}

int NRUnityCacheManager::updateMsgStateForSendMsgOfSessionPage(std::int64_t msgId, std::int32_t msgState,
                                                               const std::string& sessionId, std::int64_t realMsgId) {
  // msgId selects the message and realMsgId is passed beside it, so the caller must give the id
  // under which the cache holds the message now. The new state is saved at once for the same
  // reason as the insert.
  getPrivateMsgCacherForSessionPage(sessionId)->updateMsgStateForSendMsg(msgId, msgState, realMsgId);
  return savePrivateMsgPagesToLocal(sessionId);
}

int NRUnityCacheManager::updateImageUrlsForSendMsg(std::int64_t msgId, const std::string& imageUrl,
                                                   const std::string& sessionId) {
  // Only the conversation's cache changes, yet the save that follows goes through the list as
  // well; a page that did not change is not written again.
  getPrivateMsgCacherForSessionPage(sessionId)->updateImageUrlsForSendMsg(msgId, imageUrl);
  return savePrivateMsgPagesToLocal(sessionId);
}

std::shared_ptr<NRDataPrivateMessage> NRUnityCacheManager::msgDataForCurIndexOfSessionPage(
    std::int32_t index, const std::string& sessionId) {
  return getPrivateMsgCacherForSessionPage(sessionId)->msgDataForCurIndex(index);
}

int NRUnityCacheManager::removeMsgRecordAndDataForSessionPage(const std::set<std::int32_t>& positions,
                                                              const std::string& sessionId,
                                                              const std::set<std::int64_t>& delMsgIdSet) {
  // The same cache object is used for the removal and the follow-up, so both see the same messages
  // even if the directory drops the page meanwhile.
  const auto session = getPrivateMsgCacherForSessionPage(sessionId);
  session->removeMsgRecordAndData(positions, delMsgIdSet);
  return afterSessionMsgsRemoved(session, sessionId);
}

// Brings the conversation's row in the list into line after a removal. With three messages and the
// one at index 0 removed, the message that was at index 1 is now at 0 and becomes the row's
// content. With all three removed the count is 0 and the row goes.
int NRUnityCacheManager::afterSessionMsgsRemoved(const std::shared_ptr<NRPrivateMsgCacher>& session,
                                                  const std::string& sessionId) {
  const auto list = getPrivateMsgCacherForMainPage();
  if (session->numbersOfMsgRecordForDataSource() > 0) {
    // Record and data are read at the same index so that the row describes one message. Index 0 is
    // only valid because the count was tested first.
    list->updateMsgRecordAndDataForMainPage(session->msgRecordForCurIndex(0), session->msgDataForCurIndex(0),
                                            sessionId);
  } else {
    // This is the list cache's own method, not the facade's method of the same name: the
    // conversation's page stays in the directory, so the save below can still write its emptied
    // state.
    list->removeRecordForMainPage(sessionId);
  }
  return savePrivateMsgPagesToLocal(sessionId);
}

std::int32_t NRUnityCacheManager::removeMsgsGoneFromServerForSessionPage(const std::string& sessionId,
                                                                         const std::set<std::int64_t>& answeredIds,
                                                                         std::optional<std::int64_t> oldestAnswered) {
  const auto session = getPrivateMsgCacherForSessionPage(sessionId);
  const std::int32_t removed = session->removeMsgsTheServerNoLongerLists(answeredIds, oldestAnswered);
  // With nothing removed, the list row is still right, so neither the row nor the store is
  // touched.
  if (removed == 0) return 0;
  afterSessionMsgsRemoved(session, sessionId);
  // The answer is the number of removed messages, not a store code as in
  // removeMsgRecordAndDataForSessionPage().
  return removed;
}

int NRUnityCacheManager::setMsgsLeavingForSessionPage(const std::string& sessionId,
                                                      const std::set<std::int64_t>& ids, bool leaving) {
  // Held over both caches and the save. Otherwise a periodic save could run between the two
  // changes and write the page with its new marks beside a list row that lacks them. The lock is
  // recursive, so the lookups and the save below may take it again.
  std::lock_guard<pf::core::RecursiveLock> g(lock_);
  const auto session = getPrivateMsgCacherForSessionPage(sessionId);
  session->setMsgsLeaving(ids, leaving);
  // The marked ids are read back from the conversation after the change, because ids holds just
  // what this call changes. If 5 was marked earlier and 7 is marked now, passing ids would tell
  // the list about 7 alone.
  getPrivateMsgCacherForMainPage()->setPartnerMsgsLeaving(sessionId, session->leavingMsgIds(),
                                                          session->newestKeptMsgData());
  return savePrivateMsgPagesToLocal(sessionId);
}

int NRUnityCacheManager::setSessionLeavingForMainPage(const std::string& sessionId, bool leaving) {
  // One lock spans the mark on the list, a possible load and the marks on the page, so no other
  // save sees a half-marked conversation.
  std::lock_guard<pf::core::RecursiveLock> g(lock_);
  getPrivateMsgCacherForMainPage()->setPartnerLeaving(sessionId, leaving);
  auto session = existingPrivateMsgCacherForSessionPage(sessionId);
  // Only marking needs the load. When the mark is taken back and no page is in memory, just the
  // list changes.
  if (!session && leaving) {
    // The page is written again whole when the deletion is refused: it
    // holds what the store holds first.
    session = getPrivateMsgCacherForSessionPage(sessionId);
    // Has to come before setAllLeaving(): the messages must be in the cache to be marked.
    session->loadLocalDataToCacheForSessionPage(persistentStore_);
  }
  // A conversation deleted meanwhile has no page left to write again.
  if (session) session->setAllLeaving(leaving);
  return savePrivateMsgPagesToLocal(sessionId);
}

int NRUnityCacheManager::savePrivateMsgSessionMode(const std::string& sessionId,
                                                   const NRDataPrivateMsgSessionMode& mode) {
  // The mode goes straight to the store, past the page caches, so it is not part of the periodic
  // save and its result code is final for this call.
  return persistentStore_->savePrivateMsgSessionMode(sessionId, mode);
}

std::shared_ptr<NRDataPrivateMsgSessionMode> NRUnityCacheManager::loadPrivateMsgSessionMode(
    const std::string& sessionId) {
  // Read from the store on each call; the facade keeps no copy that could differ from what was
  // saved.
  return persistentStore_->loadPrivateMsgSessionMode(sessionId);
}
