/*
 * Passes handler requests on to the memory cachers that a shared page cache directory looks up, by
 * page for timelines and by main page or session id for private messages. Most methods only choose
 * the cacher and forward their arguments, so merging and counting happen there. Deleting a message
 * and changing its forward count reach across the timeline and group cachers instead of one page;
 * the latter also hands changed cachers the persistent store and posts a notification. The
 * registration function at the end builds the object and installs it for the handlers, which has
 * to happen before they ask for cached data.
 */
#include "storage/StorageHandlerServices.h"

#include "pf/core/NotificationCenter.h"

#include "storage/NRGetAudioHandler.h"
#include "storage/NRMsgMemoryCacher.h"
#include "storage/NRPageCacheDirectory.h"
#include "storage/NRPersistentStore.h"
#include "storage/NRPrivateMsgCacher.h"
#include "storage/NRUnityCacheManager.h"

// A null directory is replaced by a new one, so the other methods can use directory_ without
// testing it. The condition is evaluated before the move, so the pointer is still whole when it is
// tested.
NRStorageHandlerServices::NRStorageHandlerServices(std::shared_ptr<NRPageCacheDirectory> directory)
    : directory_(directory ? std::move(directory) : std::make_shared<NRPageCacheDirectory>()) {}

NRStorageHandlerServices::~NRStorageHandlerServices() = default;

// None in two cases: the directory has no persistent store yet, or the store has no current
// account. The store is fetched once into a local so that the pointer tested is the pointer used.
NROptString NRStorageHandlerServices::pageCacheAccount() {
  auto store = directory_->persistentStore();
  return store ? store->curAccount() : std::nullopt;
}

// ---- Timeline pages -------------------------------------------------------------

bool NRStorageHandlerServices::getNextPageMsgFromCache(const MsgTypeParam& page, std::int32_t requestPageSize,
                                                       std::int64_t refMsgId, std::int32_t* retMsgCnt,
                                                       bool* retIsHasGap, std::int64_t* retRefBeginId,
                                                       std::int32_t* retRefBeginTime, std::int64_t* retRefEndId,
                                                       std::int32_t* retRefEndTime) {
  // The looked-up cacher is used at once, so the directory has to hand one back for any page
  // passed in. The ret pointers go through untouched; what they hold after a false result is up to
  // the cacher.
  return directory_->msgMemoryCacherForPage(page)->getNextPageMsgFromCache(
      requestPageSize, refMsgId, retMsgCnt, retIsHasGap, retRefBeginId, retRefBeginTime, retRefEndId, retRefEndTime);
}

// Unlike the get-more variant below, a refresh carries one boundary id, requestEndMsgId, and gives
// a message count back through retRefreshMsgCnt.
void NRStorageHandlerServices::saveRawMsgDataToCacheForRefresh(const MsgTypeParam& page,
                                                               const NRHandlerMessageList& msgList,
                                                               const NRHandlerMessageList& refMsgList,
                                                               const NRHandlerAccountList& refSimpleAccount,
                                                               bool isHasGap, std::int32_t requestPageSize,
                                                               std::int32_t* retRefreshMsgCnt,
                                                               std::int64_t requestEndMsgId) {
  directory_->msgMemoryCacherForPage(page)->saveRawMsgDataToCacheForRefresh(
      msgList, refMsgList, refSimpleAccount, isHasGap, requestPageSize, retRefreshMsgCnt, requestEndMsgId);
}

// refMsgId and refEndMsgId are neighbours of the same type, so swapping them would still compile;
// keep their order the same here, in the cacher and at the callers.
void NRStorageHandlerServices::saveRawMsgDataToCacheForGetMore(const MsgTypeParam& page,
                                                               const NRHandlerMessageList& msgList,
                                                               const NRHandlerMessageList& refMsgList,
                                                               const NRHandlerAccountList& refSimpleAccount,
                                                               std::int64_t refMsgId, std::int64_t refEndMsgId,
                                                               bool isHasGap, std::int32_t requestPageSize) {
  directory_->msgMemoryCacherForPage(page)->saveRawMsgDataToCacheForGetMore(
      msgList, refMsgList, refSimpleAccount, refMsgId, refEndMsgId, isHasGap, requestPageSize);
}

// Asks each cacher whatever its page type, since the caller gives only the id. No notification is
// posted and no store is handed over here, unlike in updateForwardTimes.
void NRStorageHandlerServices::deleteMsg(std::int64_t msgId) {
  // The timeline groups show the same messages as the home page: a deleted
  // message leaves them too.
  for (const auto& cache : directory_->msgCachers()) cache->deleteMsg(msgId);
  for (const auto& cache : directory_->msgGroupCachers()) cache->deleteMsg(msgId);
}

// Sets the new count in the cachers whose page type equals msgType. With cachers of types 1 and 3
// and a group cacher of type 3, a call for type 3 skips the first and asks the other two. The
// unnamed string argument is not used.
bool NRStorageHandlerServices::updateForwardTimes(std::int64_t msgId, std::int32_t msgType,
                                                  std::int32_t forwardTimes, const NROptString&) {
  auto store = directory_->persistentStore();
  bool changed = false;
  // Run once for the plain cachers and once for the group cachers. Both runs share `changed`, so
  // however many cachers took the count, at most one notification follows.
  auto update = [&](const std::vector<std::shared_ptr<NRMsgMemoryCacher>>& caches) {
    for (const auto& cache : caches) {
      if (cache->pageType() != msgType) continue;
      bool shown = false;
      // Two separate answers: the return value says whether a stored record took the count,
      // `shown` whether a displayed one did. `shown` starts false for each cacher so that one
      // cacher's answer does not leak into the next.
      const bool kept = cache->updateForwardTimes(msgId, forwardTimes, &shown);
      // A record that took the count is shown anew, also when nothing is
      // stored for it (the user's post just made, still the one put on top).
      changed = changed || kept || shown;
      // Only a kept change is written out; one that was merely shown has no stored record to save.
      // Without a persistent store the count stays in memory and the notification is still posted.
      if (kept && store) cache->saveRawMsgDataToLocal(store);
    }
  };
  update(directory_->msgCachers());
  update(directory_->msgGroupCachers());
  // The lists showing the message lay its row out again with the new count.
  if (changed)
    pf::core::NotificationCenter::defaultCenter().postOnMainThread(kNotificationForMsgCountChanged,
                                                                   pf::core::Value(msgId));
  // True also when no cacher held the message, so the result does not tell whether anything
  // changed.
  return true;
}

// ---- Private messages --------------------------------------------------------------

bool NRStorageHandlerServices::getNextPageMsgFromCacheForMainPage(std::int32_t requestPageSize, std::int64_t refMsgId,
                                                                  std::int32_t* retMsgCnt, bool* retIsHasGap,
                                                                  std::int64_t* retRefBeginId,
                                                                  std::int32_t* retRefBeginTime,
                                                                  std::int64_t* retRefEndId,
                                                                  std::int32_t* retRefEndTime) {
  // The main page has a single private message cacher, so no key is needed, unlike the session
  // variant below.
  return directory_->privateMsgCacherForMainPage()->getNextPageMsgFromCache(
      requestPageSize, refMsgId, retMsgCnt, retIsHasGap, retRefBeginId, retRefBeginTime, retRefEndId, retRefEndTime);
}

// sessionId serves only to choose the cacher; it is left out of the forwarded arguments, because
// the cacher already stands for that session.
bool NRStorageHandlerServices::getNextPageMsgFromCacheForSessionPage(
    std::int32_t requestPageSize, std::int64_t refMsgId, const std::string& sessionId, std::int32_t* retMsgCnt,
    bool* retIsHasGap, std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime, std::int64_t* retRefEndId,
    std::int32_t* retRefEndTime) {
  return directory_->privateMsgCacherForSessionPage(sessionId)->getNextPageMsgFromCache(
      requestPageSize, refMsgId, retMsgCnt, retIsHasGap, retRefBeginId, retRefBeginTime, retRefEndId, retRefEndTime);
}

void NRStorageHandlerServices::saveDataToCacheWhenRefreshForMainPage(const NRHandlerPrivateMessageList& privateMsgs,
                                                                     const NRHandlerPrivateUserList& privateUsers,
                                                                     const NRHandlerAccountList& simpleAccts,
                                                                     std::uint8_t hasGapEnd,
                                                                     std::int32_t requestPageSize,
                                                                     std::int32_t* retNewMsgCnt) {
  // The gap flag arrives as a byte and any value but 0 counts as a gap: 1 and 2 both become true.
  // The other three private message saves convert it in the same way.
  directory_->privateMsgCacherForMainPage()->saveDataToCacheForRefresh(privateMsgs, privateUsers, simpleAccts,
                                                                       hasGapEnd != 0, requestPageSize, retNewMsgCnt);
}

void NRStorageHandlerServices::saveDataToCacheWhenRefreshForSessionPage(
    const NRHandlerPrivateMessageList& privateMsgs, const NRHandlerPrivateUserList& privateUsers,
    const NRHandlerAccountList& simpleAccts, std::uint8_t hasGapEnd, std::int32_t requestPageSize,
    const std::string& sessionId, std::int32_t* retNewMsgCnt) {
  // Same cacher method as for the main page; just the lookup differs, so a change in refresh
  // behaviour there reaches both kinds of page.
  directory_->privateMsgCacherForSessionPage(sessionId)->saveDataToCacheForRefresh(
      privateMsgs, privateUsers, simpleAccts, hasGapEnd != 0, requestPageSize, retNewMsgCnt);
}

void NRStorageHandlerServices::saveDataToCacheWhenGetMoreForMainPage(
    const NRHandlerPrivateMessageList& privateMsgs, const NRHandlerPrivateUserList& privateUsers,
    const NRHandlerAccountList& simpleAccts, std::uint8_t hasGapEnd, std::int32_t requestPageSize,
    std::int64_t refMsgId, std::int64_t refEndMsgId, std::int32_t* retNewMsgCnt) {
  // Getting more adds the two ids that bound the requested stretch, refMsgId and then refEndMsgId,
  // which a refresh does not have.
  directory_->privateMsgCacherForMainPage()->saveDataToCacheForGetMore(
      privateMsgs, privateUsers, simpleAccts, hasGapEnd != 0, requestPageSize, refMsgId, refEndMsgId, retNewMsgCnt);
}

void NRStorageHandlerServices::saveDataToCacheWhenGetMoreForSessionPage(
    const NRHandlerPrivateMessageList& privateMsgs, const NRHandlerPrivateUserList& privateUsers,
    const NRHandlerAccountList& simpleAccts, std::uint8_t hasGapEnd, std::int32_t requestPageSize,
    std::int64_t refMsgId, std::int64_t refEndMsgId, const std::string& sessionId, std::int32_t* retNewMsgCnt) {
  // The session id sits between the ids and the count pointer in this signature but is dropped
  // from the call, so the two argument lists do not line up one to one.
  directory_->privateMsgCacherForSessionPage(sessionId)->saveDataToCacheForGetMore(
      privateMsgs, privateUsers, simpleAccts, hasGapEnd != 0, requestPageSize, refMsgId, refEndMsgId, retNewMsgCnt);
}

// Answered by the session's cacher; no query to the persistent store is made here.
std::int32_t NRStorageHandlerServices::totalMsgRecordCntForSessionPage(const std::string& sessionId) {
  return directory_->privateMsgCacherForSessionPage(sessionId)->totalMsgRecordCnt();
}

// A different count of the same cacher than the one above; the two are not interchangeable for
// callers.
std::int32_t NRStorageHandlerServices::numbersOfMsgRecordOfDataSourceForSessionPage(const std::string& sessionId) {
  return directory_->privateMsgCacherForSessionPage(sessionId)->numbersOfMsgRecordForDataSource();
}

std::shared_ptr<NRStorageHandlerServices> registerStorageHandlerServices(
    std::shared_ptr<NRPageCacheDirectory> directory) {
  // The directory may be null, in which case the constructor makes one. A caller that wants to
  // share the cachers has to pass its own directory in.
  auto services = std::make_shared<NRStorageHandlerServices>(std::move(directory));
  // The services are installed before the audio handler class is registered, so a handler created
  // through that registration already finds them.
  setHandlerCacheServices(services);
  NRGetAudioHandler::registerClass();
  return services;
}
