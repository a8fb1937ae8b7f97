// The cache facade: timeline page operations, forwarded to the page's cache,
// and the operations that walk every timeline cache.

#include <algorithm>
#include <set>

#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/NotificationCenter.h"
#include "storage/NRMsgMemoryCacher.h"
#include "storage/NRPageCacheDirectory.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StorageHandlerServices.h"

using Guard = std::lock_guard<pf::core::RecursiveLock>;

// ---- One page ------------------------------------------------------------------------

std::int32_t NRUnityCacheManager::numbersOfMsgRecordForDataSource(const MsgTypeParam& page) {
  // The cacher is looked up afresh on each call and used at once without a null test, so
  // getMsgMemoryCacherForPage has to yield one for whatever page is passed. The same holds for the
  // other single-page calls below. None of them takes lock_ itself.
  return getMsgMemoryCacherForPage(page)->numbersOfMsgRecordForDataSource();
}

std::shared_ptr<NRDataMsgRecord> NRUnityCacheManager::firstMsgRecordForCurDataSource(const MsgTypeParam& page) {
  return getMsgMemoryCacherForPage(page)->firstMsgRecordForCurDataSource();
}

std::shared_ptr<NRDataMsgRecord> NRUnityCacheManager::lastMsgRecordForCurDataSource(const MsgTypeParam& page) {
  return getMsgMemoryCacherForPage(page)->lastMsgRecordForCurDataSource();
}

std::shared_ptr<NRDataMsgRecord> NRUnityCacheManager::msgRecordForCurIndex(const MsgTypeParam& page,
                                                                           std::int32_t index) {
  // The index is handed on unchecked, so what a negative or too large one gives is decided by the
  // cacher.
  return getMsgMemoryCacherForPage(page)->msgRecordForCurIndex(index);
}

NRMsgRecordList NRUnityCacheManager::listOfMsgRecordForDataSource(const MsgTypeParam& page) {
  return getMsgMemoryCacherForPage(page)->listOfMsgRecordForDataSource();
}

void NRUnityCacheManager::loadFirstPageFromLocal(const MsgTypeParam& page, std::int32_t requestPageSize) {
  getMsgMemoryCacherForPage(page)->loadFirstPageFromLocal(requestPageSize);
}

bool NRUnityCacheManager::getNextPageMsgFromCache(const MsgTypeParam& page, std::int32_t requestPageSize,
                                                  std::int64_t refMsgId, std::int32_t* retMsgCnt, bool* retIsHasGap,
                                                  std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                                                  std::int64_t* retRefEndId, std::int32_t* retRefEndTime) {
  // The result and the six out parameters are the cacher's own; nothing is initialised here, so a
  // caller should not count on their values beyond what the cacher promises.
  return getMsgMemoryCacherForPage(page)->getNextPageMsgFromCache(
      requestPageSize, refMsgId, retMsgCnt, retIsHasGap, retRefBeginId, retRefBeginTime, retRefEndId, retRefEndTime);
}

void NRUnityCacheManager::saveRawMsgDataToCacheForRefresh(const MsgTypeParam& page, const NRMessageList& msgList,
                                                          const NRMessageList& refMsgList,
                                                          const NRSimpleAccountList& refSimpleAccount, bool isHasGap,
                                                          std::int32_t requestPageSize, std::int32_t* retRefreshMsgCnt,
                                                          std::int64_t requestEndMsgId) {
  getMsgMemoryCacherForPage(page)->saveRawMsgDataToCacheForRefresh(msgList, refMsgList, refSimpleAccount, isHasGap,
                                                                   requestPageSize, retRefreshMsgCnt, requestEndMsgId);
}

void NRUnityCacheManager::saveRawMsgDataToCacheForGetMore(const MsgTypeParam& page, const NRMessageList& msgList,
                                                          const NRMessageList& refMsgList,
                                                          const NRSimpleAccountList& refSimpleAccount,
                                                          std::int64_t refMsgId, std::int64_t refEndMsgId,
                                                          bool isHasGap, std::int32_t requestPageSize) {
  // refMsgId and refEndMsgId are neighbours of the same type, so swapping them would still
  // compile. Keep their order in step with the cacher's signature.
  getMsgMemoryCacherForPage(page)->saveRawMsgDataToCacheForGetMore(msgList, refMsgList, refSimpleAccount, refMsgId,
                                                                   refEndMsgId, isHasGap, requestPageSize);
}

void NRUnityCacheManager::insertForgedMsgRecordV2(const MsgTypeParam& page,
                                                  const std::shared_ptr<NRDataMsgRecord>& record, std::int32_t index) {
  getMsgMemoryCacherForPage(page)->insertForgedMsgRecord(record, index);
}

// ---- Every cache ----------------------------------------------------------------------------

bool NRUnityCacheManager::updateForwardTimes(std::int64_t msgId, std::int32_t msgType, std::int32_t forwardTimes,
                                             const NROptString& hostId) {
  // The command handlers' services over the same directory do it, so both
  // ways in write and tell alike.
  return NRStorageHandlerServices(pageCacheDirectory_).updateForwardTimes(msgId, msgType, forwardTimes, hostId);
}

// Only a message id is given, not the pages that show it, so each cacher in both lists is asked to
// delete it.
void NRUnityCacheManager::deleteMsg(std::int64_t msgId) {
  // Timeline groups show the same messages as the home page: they are
  // visited too, so a deleted message does not stay in a group.
  for (const auto& cache : msgCachers()) cache->deleteMsg(msgId);
  for (const auto& cache : msgGroupCachers()) cache->deleteMsg(msgId);
}

// True when at least one cache reports a change; false when none does, or when there are no caches
// at all.
bool NRUnityCacheManager::takeFaceOfAccount(const std::string& accountId, const NROptString& faceUrl) {
  bool changed = false;
  // The call has to stand to the left of ||. With changed first, short-circuiting would skip the
  // caches after the first that changed: if the first returns true and the second false, the
  // second is still updated and changed stays true.
  for (const auto& cache : msgCachers()) changed = cache->takeFaceOfAccount(accountId, faceUrl) || changed;
  for (const auto& cache : msgGroupCachers()) changed = cache->takeFaceOfAccount(accountId, faceUrl) || changed;
  return changed;
}

// Drops the cached pages of groups that have left the list, then stores the new list. A group is
// gone when the store has it and the new list does not: with 1, 2, 3 stored and 2, 4 given, gone
// is {1, 3} and 4 is merely saved. The stored list must be read before the save at the end, which
// would otherwise hide the difference.
void NRUnityCacheManager::saveTimelineMsgGroupInfo(const std::vector<std::shared_ptr<NRDataGroupInfo>>& groups) {
  // Held from the comparison to the final save, so other users of lock_ do not get in between. The
  // lock is recursive, so a call below that takes it again on this thread does not deadlock.
  Guard g(lock_);
  std::set<std::int64_t> kept;
  for (const auto& group : groups) {
    // Null entries are skipped for the comparison only; groups is passed to the store at the end
    // as it came.
    if (group) kept.insert(group->groupId());
  }
  std::set<std::int64_t> gone;
  // Without a stored list gone stays empty and no page is cleared. An empty new list, by contrast,
  // makes every stored group gone.
  if (const auto stored = persistentStore_->loadAllTimelineMsgGroupInfo()) {
    for (const auto& group : *stored) {
      if (group && !kept.count(group->groupId())) gone.insert(group->groupId());
    }
  }
  // Cachers are removed from the directory inside this loop, so msgGroupCachers() must return a
  // list of its own and not the directory's live container. A cacher whose group is in neither
  // list is left alone.
  for (const auto& cache : msgGroupCachers()) {
    if (!gone.count(cache->msgGroupId())) continue;
    // The stored messages go as well as the cacher; with only the cacher dropped, a later load of
    // the page could bring them back.
    persistentStore_->clearMsgDataForPage(cache->pageTypeParam());
    pageCacheDirectory_->removeMsgCacherForPage(cache->pageTypeParam());
  }
  persistentStore_->saveTimelineMsgGroupInfo(groups);
}

NRGroupInfoList NRUnityCacheManager::loadAllTimelineMsgGroupInfo() {
  // The result can be empty-handed: saveTimelineMsgGroupInfo tests it before use, and other
  // callers need the same test.
  return persistentStore_->loadAllTimelineMsgGroupInfo();
}
