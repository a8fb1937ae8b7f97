/*
 * Hands out one shared manager that keeps a map from request parameters to message engines, and
 * routes list operations to the engine the parameters select. Most operations go through
 * getEngineForWQReqParam, which finds or builds the engine, and then run on that engine with no
 * manager lock held. The clean-up calls, engineAnswersTo and the calls that touch all engines work
 * on engineDict_ directly under mutex_, and never build one. A second, file-level mutex guards
 * just the shared instance. A notification carrying a locally made message enters through the
 * observer set up in startObserving and ends in an engine as well.
 */
#include "microgroups/NRWQGroupMsgManager.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "../common/MicroGroupHooks.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "storage/NRUnityCacheManager.h"

namespace {

std::mutex sharedWQGroupMsgManagerMutex;
// The function-local static is built on first use, so the slot is ready even if another static
// initialiser asks for the manager early. Callers hold sharedWQGroupMsgManagerMutex while they
// touch the returned reference.
std::shared_ptr<NRWQGroupMsgManager>& slot() {
  static std::shared_ptr<NRWQGroupMsgManager> s;
  return s;
}

}  // namespace

// Observing starts after make_shared because startObserving calls shared_from_this, which needs an
// owning shared_ptr. Both startObserving and installGroupMsgHooks run under the slot mutex, which
// is not recursive, so neither may call back into shareInstance or setSharedManager.
std::shared_ptr<NRWQGroupMsgManager> NRWQGroupMsgManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedWQGroupMsgManagerMutex);
  if (!slot()) {
    slot() = std::make_shared<NRWQGroupMsgManager>();
    slot()->startObserving();
    nr_wq::installGroupMsgHooks(false);
  }
  return slot();
}

// Swaps in another manager and returns the previous one. The old manager leaves by value, so if
// the caller holds the last reference its destructor runs after the slot mutex is released.
// Passing null empties the slot, and the next shareInstance then builds a fresh manager.
std::shared_ptr<NRWQGroupMsgManager> NRWQGroupMsgManager::setSharedManager(std::shared_ptr<NRWQGroupMsgManager> m) {
  if (m) m->startObserving();
  std::lock_guard<std::mutex> g(sharedWQGroupMsgManagerMutex);
  return std::exchange(slot(), std::move(m));
}

void NRWQGroupMsgManager::releaseIntance() { setSharedManager(nullptr); }

NRWQGroupMsgManager::NRWQGroupMsgManager() = default;

// Observers are registered under this object's address, so they must go before the address can be
// reused by another object.
NRWQGroupMsgManager::~NRWQGroupMsgManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// Can be called more than once: the old registration is removed first, so a manager that came from
// shareInstance and is later passed to setSharedManager still handles each notification once. The
// object must already be owned by a shared_ptr, or shared_from_this throws.
void NRWQGroupMsgManager::startObserving() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.removeObserver(static_cast<const void*>(this));
  std::weak_ptr<NRWQGroupMsgManager> weak = std::static_pointer_cast<NRWQGroupMsgManager>(shared_from_this());
  center.addObserver(static_cast<const void*>(this), kNotificationForAddForgedWQMsgName,
                     [weak](const pf::core::Notification& n) {
                       // The weak pointer keeps the registration from owning the manager, and the
                       // locked copy keeps the manager alive until the handler returns.
                       if (auto self = weak.lock()) self->forgeWQMsgNotification(n);
                     });
}

// Builds the map key from four fields. Group 42 with msgType 1, contentType 0 and subType 2 gives
// "wqId_42_msgType_1_contentType_0_subType_2". wqType is not part of the key, so requests that
// differ only in wqType share an engine. The id is printed as unsigned 64-bit, so -1 would appear
// as 18446744073709551615. With 32-bit ints the longest text is 89 characters, which fits the
// buffer.
std::string NRWQGroupMsgManager::keyText(const _STWQReqParam& p) {
  char text[128];
  std::snprintf(text, sizeof text, "wqId_%" PRIu64 "_msgType_%d_contentType_%d_subType_%d",
                static_cast<std::uint64_t>(p.wqId), p.msgType, p.contentType, p.subType);
  return text;
}

// Finds the engine for the parameters or creates it. wqType matters only at creation: a later call
// with the same key and another wqType gets the existing engine unchanged.
std::shared_ptr<NRWQGroupMessageEngine> NRWQGroupMsgManager::getEngineForWQReqParam(_STWQReqParam param) {
  const auto key = keyText(param);
  const auto account = NRConfig::unOfCurrentUser();
  std::shared_ptr<NRWQGroupMessageEngine> made;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = engineDict_.find(key);
    // An engine is reused only while its account equals the current user's. After a switch of user
    // the lookup falls through, and the new engine takes over the same key.
    if (it != engineDict_.end() && it->second->account() == account) return it->second;
    made = std::make_shared<NRWQGroupMessageEngine>(param.wqId, param.wqType, param.msgType, param.contentType,
                                                    param.subType);
    engineDict_[key] = made;
  }
  // Called after the inner block has released mutex_, so the engine's registration work does not
  // run under the manager's lock.
  made->startObserving();
  return made;
}

std::size_t NRWQGroupMsgManager::engineCount() const {
  std::lock_guard<std::mutex> g(mutex_);
  return engineDict_.size();
}

// ---- Forwarded operations -----------------------------------------------------------------

void NRWQGroupMsgManager::setWQMessageEngine(_STWQReqParam param, const NRWQGroupMsgDelegateRef& delegate) {
  // The shared_ptr returned by the lookup lives until the end of the statement, so the engine
  // survives this call even if another thread removes it from the map meanwhile. The other
  // forwarding methods rely on the same thing.
  getEngineForWQReqParam(param)->setWQMessageEngine(delegate);
}

void NRWQGroupMsgManager::removeWQMessageEngine(_STWQReqParam param, const NRWQGroupMsgDelegateRef& delegate) {
  // This also goes through the find-or-create lookup, so with no matching engine one is created
  // and stays in the map.
  getEngineForWQReqParam(param)->removeWQMessageEngine(delegate);
}

void NRWQGroupMsgManager::setWQMessageEngine(_STWQReqParam param, const std::shared_ptr<NRDataWQSmpInf>& wqSmpInfo) {
  getEngineForWQReqParam(param)->setWqInfo(wqSmpInfo);
}

std::shared_ptr<NRHandlerBase> NRWQGroupMsgManager::refreshFirstPage(_STWQReqParam param,
                                                                     const pf::core::ObjectRef& context) {
  return getEngineForWQReqParam(param)->refreshWQMsgList(context);
}

std::shared_ptr<NRHandlerBase> NRWQGroupMsgManager::getMoreWQMsgList(_STWQReqParam param,
                                                                     const pf::core::ObjectRef& context) {
  return getEngineForWQReqParam(param)->getMoreWQMsgList(context);
}

std::int32_t NRWQGroupMsgManager::numbersOfMsgRecordForDataSource(_STWQReqParam param) {
  // For parameters not seen before, the answer comes from a newly built engine rather than from a
  // special "no engine" value.
  return getEngineForWQReqParam(param)->numbersOfMsgRecordForDataSource();
}

std::shared_ptr<NRDataMsgRecord> NRWQGroupMsgManager::msgRecordForCurIndex(_STWQReqParam param, std::int32_t index) {
  return getEngineForWQReqParam(param)->msgRecordForCurIndex(index);
}

std::shared_ptr<NRDataMsgRecord> NRWQGroupMsgManager::firstMsgRecordForCurDataSource(_STWQReqParam param) {
  return getEngineForWQReqParam(param)->firstMsgRecordForCurDataSource();
}

std::shared_ptr<NRDataMsgRecord> NRWQGroupMsgManager::lastMsgRecordForCurDataSource(_STWQReqParam param) {
  return getEngineForWQReqParam(param)->lastMsgRecordForCurDataSource();
}

void NRWQGroupMsgManager::cleanUpMessageEngine(_STWQReqParam param) {
  const auto key = keyText(param);
  // Declared before the lock guard on purpose. Locals are destroyed in reverse order, so mutex_ is
  // released first and an engine that dies here runs its destructor without the lock. Anyone still
  // holding the engine keeps it alive.
  std::shared_ptr<NRWQGroupMessageEngine> dropped;
  std::lock_guard<std::mutex> g(mutex_);
  auto it = engineDict_.find(key);
  if (it == engineDict_.end()) return;
  dropped = std::move(it->second);
  engineDict_.erase(it);
}

void NRWQGroupMsgManager::OnLogicOutFinishCleanUp() {
  // Same order as in cleanUpMessageEngine: the swap empties the map under the lock, and the
  // engines are released after it.
  std::map<std::string, std::shared_ptr<NRWQGroupMessageEngine>> dropped;
  std::lock_guard<std::mutex> g(mutex_);
  dropped.swap(engineDict_);
}

// ---- The list handler's operations --------------------------------------------------------

bool NRWQGroupMsgManager::getNextPageMsgFromCache(std::int32_t requestPageSize, _STWQReqParam param,
                                                  std::int64_t refMsgId, std::int32_t* retMsgCnt, bool* retIsHasGap,
                                                  std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                                                  std::int64_t* retRefEndId, std::int32_t* retRefEndTime) {
  return getEngineForWQReqParam(param)->getNextPageMsgFromCache(requestPageSize, refMsgId, retMsgCnt, retIsHasGap,
                                                                retRefBeginId, retRefBeginTime, retRefEndId,
                                                                retRefEndTime);
}

void NRWQGroupMsgManager::saveRawMsgDataToCacheForRefresh(_STWQReqParam param, const NRWQMessageList& msgList,
                                                          const NRWQMessageList& refMsgList,
                                                          const NRWQAccountList& refSimpleAccount,
                                                          const NRWQSmpInfList& wqSmpInfList, bool isHasGap,
                                                          std::int32_t requestPageSize,
                                                          std::int32_t* retRefreshMsgCnt,
                                                          std::int64_t requestEndMsgId) {
  getEngineForWQReqParam(param)->saveRawMsgDataToCacheForRefresh(msgList, refMsgList, refSimpleAccount, wqSmpInfList,
                                                                 isHasGap, requestPageSize, retRefreshMsgCnt,
                                                                 requestEndMsgId);
}

void NRWQGroupMsgManager::saveRawMsgDataToCacheForGetMore(_STWQReqParam param, const NRWQMessageList& msgList,
                                                          const NRWQMessageList& refMsgList,
                                                          const NRWQAccountList& refSimpleAccount,
                                                          const NRWQSmpInfList& wqSmpInfList, std::int64_t refMsgId,
                                                          std::int64_t refEndMsgId, bool isHasGap,
                                                          std::int32_t requestPageSize) {
  // refMsgId and refEndMsgId are neighbours of the same type, so exchanging them would compile
  // without complaint. Keep the order in step with the engine's signature.
  getEngineForWQReqParam(param)->saveRawMsgDataToCacheForGetMore(msgList, refMsgList, refSimpleAccount, wqSmpInfList,
                                                                 refMsgId, refEndMsgId, isHasGap, requestPageSize);
}

// Looks the engine up without creating it, so asking leaves the map as it was. No engine for the
// parameters gives false.
bool NRWQGroupMsgManager::engineAnswersTo(_STWQReqParam param, const std::string& notificationName) {
  const auto key = keyText(param);
  std::lock_guard<std::mutex> g(mutex_);
  auto it = engineDict_.find(key);
  return it != engineDict_.end() && it->second->notificationName() == notificationName;
}

// ---- Deletions and just-posted messages ---------------------------------------------------

void NRWQGroupMsgManager::deleteMsg(std::int64_t msgId) {
  std::lock_guard<std::mutex> g(mutex_);
  // One message can sit in several engines, since the key also includes the type fields, so each
  // engine is told. The engines run under mutex_ here and must not call back into a manager method
  // that takes it.
  for (auto& [key, engine] : engineDict_) engine->deleteMsg(msgId);
}

void NRWQGroupMsgManager::updateForwardTimes(std::int64_t msgId, std::int32_t forwardTimes) {
  // The records are shared with the screens, which read them on the main
  // thread: a handler thread waits for that turn, holding no lock.
  if (!pf::core::isMainThread()) {
    // Capturing by reference is sound only because this call waits: the parameters stay alive
    // until the main thread has finished with them.
    pf::core::performOnMainThreadAndWait([&] { updateForwardTimes(msgId, forwardTimes); });
    return;
  }
  bool changed = false;
  {
    // The block ends the lock before the notification is posted, so an observer may call the
    // manager again without deadlocking.
    std::lock_guard<std::mutex> g(mutex_);
    // The engine call stands left of the ||. The other way round, the first engine reporting a
    // change would short-circuit the rest, and their copies would keep the old count.
    for (auto& [key, engine] : engineDict_) changed = engine->updateForwardTimes(msgId, forwardTimes) || changed;
  }
  // The screens lay the rows of the message out again.
  if (changed)
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForWQMsgCountChanged, pf::core::Value(msgId));
}

// Offers the face to each engine and reports whether at least one changed. It posts nothing
// itself, so the return value is how the caller learns that rows need redrawing. As above, the
// engine call stands first so that none is skipped.
bool NRWQGroupMsgManager::takeFaceOfAccount(const std::string& accountId, const NROptString& faceUrl) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> g(mutex_);
    for (auto& [key, engine] : engineDict_) changed = engine->takeFaceOfAccount(accountId, faceUrl) || changed;
  }
  return changed;
}

// Takes the message record from the notification's object; an object of another type, or none, is
// ignored. The record is marked as forged before an engine sees it.
void NRWQGroupMsgManager::forgeWQMsgNotification(const pf::core::Notification& notification) {
  auto record = notification.object.objectAs<NRDataMsgRecord>();
  if (!record) return;
  record->setIsForged(1);
  // Only msgType and wqId are filled in. The remaining fields keep the values _STWQReqParam starts
  // with, and contentType and subType go into the key, so the record reaches the engine whose key
  // has those starting values.
  _STWQReqParam param;
  param.msgType = record->msgType();
  param.wqId = record->wqId();
  getEngineForWQReqParam(param)->insertForgedMsgRecord(record, 0);
}
