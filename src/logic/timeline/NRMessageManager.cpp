/*
 * Keeps a list of message engines and forwards each paging, count, record and delegate call to the
 * engine whose type, content type, sub type, group and host fit. The forwarding calls go through
 * getEngineByMsgTypeParam, which creates and stores an engine on first use, so even asking for a
 * count can add one. clearEngineByMsgTypeV2 and cleanupMemCacheForEngine only search and leave the
 * list alone when nothing fits. The mutex guards just the shared manager slot; engineArray_ is
 * used without a lock, and the page cache's trim reports reach it on the main thread.
 */
#include "logic/NRMessageManager.h"

#include <algorithm>
#include <mutex>

#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRMessageEngineV2.h"
#include "logic/NRTimeLineMessageEngine.h"
#include "pf/core/MainThread.h"
#include "protocol/NRHandlerBase.h"
#include "storage/NRMsgMemoryCacher.h"

namespace {

constexpr std::uint8_t kGroupTimeline = 11;
constexpr const char* kNotificationOfGetMsgList = "NotificationOfGetMsgList";

std::mutex sharedMessageManagerMutex;
// Built on first use, which avoids depending on static initialisation order. Callers hold
// sharedMessageManagerMutex for as long as they use the returned reference.
std::shared_ptr<NRMessageManager>& sharedMessageManagerSlot() {
  static std::shared_ptr<NRMessageManager> slot;
  return slot;
}

// The current user is read on each call, so the same parameters with no host can lead to a
// different engine after an account switch. Only an absent host is replaced; an empty string stays
// as it is.
NROptString hostOrCurrent(const NROptString& hostId) { return hostId ? hostId : NRConfig::unOfCurrentUser(); }

// The group id counts only for type 11: with type 1, group ids 5 and 9 lead to the same engine,
// with type 11 to two. Pass a host already resolved by hostOrCurrent, since an absent one equals
// only an engine without a host.
bool matches(const NRMessageEngineV2& engine, const MsgTypeParam& param, const NROptString& host) {
  return engine.msgType() == param.timeLineType && engine.hostId() == host &&
         engine.msgContentType() == param.msgContentType && engine.msgSubType() == param.msgSubType &&
         (param.timeLineType != kGroupTimeline || engine.msgGroupId() == param.msgGroupId);
}

}  // namespace

std::shared_ptr<NRMessageManager> NRMessageManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedMessageManagerMutex);
  auto& slot = sharedMessageManagerSlot();
  // Also fills the slot again after setSharedManager has been given null.
  if (!slot) slot = std::make_shared<NRMessageManager>();
  return slot;
}

// Hands back the old manager, so the caller can restore it later, and its last reference is never
// dropped while the mutex is held.
std::shared_ptr<NRMessageManager> NRMessageManager::setSharedManager(std::shared_ptr<NRMessageManager> manager) {
  std::lock_guard<std::mutex> g(sharedMessageManagerMutex);
  auto previous = std::move(sharedMessageManagerSlot());
  sharedMessageManagerSlot() = std::move(manager);
  return previous;
}

// Builds the name from the same fields that matches compares, so engines told apart there also
// listen under different names. Type 11, content 0, sub type 2, group 77 and host "42" give
// NotificationOfGetMsgList_11_0_2_77_42; type 1 leaves out the group and gives
// NotificationOfGetMsgList_1_0_2_42.
std::string NRMessageManager::notificationNameFor(const MsgTypeParam& param, const NROptString& hostId) {
  std::string name = std::string(kNotificationOfGetMsgList) + "_" + std::to_string(param.timeLineType) + "_" +
                     std::to_string(param.msgContentType) + "_" + std::to_string(param.msgSubType);
  if (param.timeLineType == kGroupTimeline) name.append("_").append(std::to_string(static_cast<std::uint64_t>(param.msgGroupId)));
  name.append("_").append(hostId.value_or(std::string()));
  return name;
}

NRMessageManager::NRMessageManager() = default;
NRMessageManager::~NRMessageManager() = default;

std::shared_ptr<NRMessageEngineV2> NRMessageManager::findEngine(const MsgTypeParam& param,
                                                                const NROptString& host) const {
  for (const auto& engine : engineArray_)
    if (matches(*engine, param, host)) return engine;
  return nullptr;
}

std::shared_ptr<NRMessageEngineV2> NRMessageManager::getEngineByMsgTypeParam(const MsgTypeParam& param,
                                                                             const NROptString& hostId) {
  const NROptString host = hostOrCurrent(hostId);
  if (auto engine = findEngine(param, host)) return engine;
  const std::string name = notificationNameFor(param, host);
  std::shared_ptr<NRMessageEngineV2> engine;
  // Only the all-zero combination gets the engine that also takes in forged messages; the group id
  // plays no part in this choice.
  if (param.timeLineType == 0 && param.msgContentType == 0 && param.msgSubType == 0)
    engine = NRTimeLineMessageEngine::initWithMsgTypeParam(param, name);
  else
    engine = NRMessageEngineV2::initWithMsgTypeParam(param, name);
  // Nothing is stored on failure, so the next call tries again.
  if (!engine) return nullptr;
  // Without a given host the engine keeps the one it starts with. That has to equal the current
  // user, because findEngine compares against the resolved host.
  if (hostId) engine->setHostId(hostId);
  engineArray_.push_back(engine);
  return engine;
}

std::shared_ptr<NRHandlerBase> NRMessageManager::refreshDataV2(std::int32_t pageSize, MsgTypeParam msgTypeParam,
                                                               const NROptString& hostId,
                                                               const pf::core::ObjectRef& context) {
  auto engine = getEngineByMsgTypeParam(msgTypeParam, hostId);
  return engine ? engine->refreshData(pageSize, context) : nullptr;
}

std::shared_ptr<NRHandlerBase> NRMessageManager::getMoreDataV2(std::int32_t pageSize, MsgTypeParam msgTypeParam,
                                                               const NROptString& hostId,
                                                               const pf::core::ObjectRef& context) {
  auto engine = getEngineByMsgTypeParam(msgTypeParam, hostId);
  return engine ? engine->getMoreData(pageSize, context) : nullptr;
}

std::int32_t NRMessageManager::loadCacheData(std::int32_t pageSize, MsgTypeParam msgTypeParam,
                                             const NROptString& hostId, const pf::core::ObjectRef&) {
  auto engine = getEngineByMsgTypeParam(msgTypeParam, hostId);
  return engine ? engine->loadCacheData(pageSize) : 0;
}

std::int32_t NRMessageManager::getCountV2(MsgTypeParam msgTypeParam, const NROptString& hostId) {
  auto engine = getEngineByMsgTypeParam(msgTypeParam, hostId);
  return engine ? engine->getCount() : 0;
}

std::shared_ptr<NRDataMsgRecord> NRMessageManager::getDataMsgRecordByIndexV2(std::int32_t index,
                                                                             MsgTypeParam msgTypeParam,
                                                                             const NROptString& hostId) {
  auto engine = getEngineByMsgTypeParam(msgTypeParam, hostId);
  return engine ? engine->getDataMsgRecordByIndex(index) : nullptr;
}

std::vector<std::shared_ptr<NRDataMsgRecord>> NRMessageManager::listOfMsgRecordForDataSource(
    MsgTypeParam msgTypeParam, const NROptString& hostId) {
  auto engine = getEngineByMsgTypeParam(msgTypeParam, hostId);
  return engine ? engine->listOfMsgRecordForDataSource() : std::vector<std::shared_ptr<NRDataMsgRecord>>();
}

void NRMessageManager::setEngineDelegateV2(const NRMessageEngineDelegateRef& delegate, MsgTypeParam msgTypeParam,
                                           const NROptString& hostId) {
  if (auto engine = getEngineByMsgTypeParam(msgTypeParam, hostId)) engine->setDelegate(delegate);
}

// The delegate must match as well, so a closing screen cannot remove an engine that another screen
// has since taken over with setEngineDelegateV2. Only the list's reference goes; an engine held
// elsewhere lives on.
void NRMessageManager::clearEngineByMsgTypeV2(MsgTypeParam msgTypeParam, const NROptString& hostId,
                                              const NRMessageEngineDelegateRef& delegate) {
  const NROptString host = hostOrCurrent(hostId);
  const auto it = std::find_if(engineArray_.begin(), engineArray_.end(), [&](const auto& engine) {
    return matches(*engine, msgTypeParam, host) && engine->delegate() == delegate;
  });
  if (it != engineArray_.end()) engineArray_.erase(it);
}

void NRMessageManager::cleanupMemCacheForEngine(MsgTypeParam msgTypeParam, const NROptString& hostId) {
  // Uses findEngine, since creating an engine just to empty its cache would be pointless.
  if (auto engine = findEngine(msgTypeParam, hostOrCurrent(hostId))) engine->cleanupMsgMemCache();
}

// Only the timeline type is known here, so the other fields keep their MsgTypeParam defaults and
// engines with other content or sub types are not reached.
void NRMessageManager::cleanupMsgData(std::uint8_t msgType, const NROptString& hostId,
                                      const std::vector<std::int64_t>& msgIdList) {
  MsgTypeParam param;
  param.timeLineType = msgType;
  if (auto engine = getEngineByMsgTypeParam(param, hostId)) engine->cleanupMsgData(msgIdList);
}

void NRMessageManager::clearAllEngine() { engineArray_.clear(); }

void NRMessageManager::registerPageCacheTrimReports() {
  NRMsgMemoryCacher::setCleanupMsgDataHook(
      [](std::uint8_t pageType, const std::optional<std::string>& hostId, const std::vector<std::int64_t>& msgIdList) {
        // Never waits: the cache's lock is held while it reports.
        pf::core::performOnMainThread([pageType, hostId, msgIdList] {
          // The closure owns copies of the host and id list, because the hook's references may end
          // before it runs. The manager is looked up at that moment, so one swapped in meanwhile
          // gets the report.
          shareManager()->cleanupMsgData(pageType, hostId, msgIdList);
        });
      });
}
