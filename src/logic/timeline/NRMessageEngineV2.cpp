/*
 * Fetches the messages of one timeline from the server and serves its rows out of the shared page
 * caches. An engine is bound at construction to its page parameters, its notification name and the
 * current account; once another account is in use, requests return null and reads come back empty.
 * Each request sent waits in pending_ until a reply or a cancellation settles it, and the delegate
 * hears the result. Replies are not written to the caches here: report() passes on only codes,
 * flags, counts and the caller's context.
 */
#include "logic/NRMessageEngineV2.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "foundation/AccountIds.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRMsgDeleteNotification.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHelper.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRUnityCacheManager.h"

namespace {

constexpr std::int64_t kUnsetInt64 = std::numeric_limits<std::int64_t>::max();
// The request carries its reference time in 32 bits; this is the largest value that passes the
// cast unchanged.
constexpr std::int64_t kNewestRefTime = std::numeric_limits<std::int32_t>::max();
constexpr const char* kShieldBlankRelayKey = "kYLKD_PAD_KEY_ShieldBlankRelay";

std::mutex unreadMutex;
// One handler serves all engines. Read or replace it only with unreadMutex held.
NRMessageEngineV2::UnreadAmountsHandler& unreadHandler() {
  static NRMessageEngineV2::UnreadAmountsHandler handler;
  return handler;
}

std::shared_ptr<NRUnityCacheManager> pageCaches() { return NRUnityCacheManager::shareInstance(); }

}  // namespace

// An empty handler turns the unread reports off, since report() tests it before calling.
void NRMessageEngineV2::setUnreadAmountsHandler(UnreadAmountsHandler handler) {
  std::lock_guard<std::mutex> g(unreadMutex);
  unreadHandler() = std::move(handler);
}

// Observing is a second step because it needs shared_from_this(), which throws until a shared_ptr
// owns the engine. The constructor could not do it.
std::shared_ptr<NRMessageEngineV2> NRMessageEngineV2::initWithMsgTypeParam(const MsgTypeParam& param,
                                                                           const std::string& notifyName) {
  std::shared_ptr<NRMessageEngineV2> engine(new NRMessageEngineV2(param, notifyName));
  engine->startObserving();
  return engine;
}

NRMessageEngineV2::NRMessageEngineV2(const MsgTypeParam& param, std::string notifyName)
    : pageTypeParam_(param), notifyName_(std::move(notifyName)), hostId_(NRConfig::unOfCurrentUser()) {}

NRMessageEngineV2::~NRMessageEngineV2() { pf::core::NotificationCenter::defaultCenter().removeObserver(this); }

void NRMessageEngineV2::startObserving() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  std::weak_ptr<NRMessageEngineV2> weak = std::static_pointer_cast<NRMessageEngineV2>(shared_from_this());
  // The observers hold the engine weakly, so being registered does not keep it alive.
  center.addObserver(this, notifyName_, [weak](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->processNotification(n);
  });
  center.addObserver(this, kAllRequestCancelled, [weak](const pf::core::Notification&) {
    if (auto self = weak.lock()) self->allRequestsCancelled();
  });
  center.addObserver(this, kMsgDeleteCommonNotification, [weak](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->onMsgDeleted(n);
  });
}

bool NRMessageEngineV2::servesCurrentAccount() const {
  const auto current = NRConfig::unOfCurrentUser();
  // With an id missing on either side, the answer is true only if both are missing: an engine made
  // while signed out serves only the signed-out state.
  if (!current || !hostId_) return !current && !hostId_;
  return nrids::sameAccountId(current, hostId_);
}

// ---- Requests -------------------------------------------------------------------

std::shared_ptr<NRHandlerBase> NRMessageEngineV2::refreshData(std::int32_t pageSize,
                                                              const pf::core::ObjectRef& context) {
  // Null means nothing was sent, and the delegate hears nothing about it.
  if (!servesCurrentAccount()) return nullptr;
  auto caches = pageCaches();
  std::shared_ptr<NRDataMsgRecord> newest;
  if (caches->numbersOfMsgRecordForDataSource(pageTypeParam_) > 0)
    newest = caches->firstMsgRecordForCurDataSource(pageTypeParam_);
  // Starts from the latest possible time and gives the newest cached message as the end. With id
  // 900 and time 1000 cached, the request carries refTime 2147483647, refEndId 900 and refEndTime
  // 1000.
  if (newest)
    return getMsgListWithNavigation(0, pageSize, kNewestRefTime, kUnsetInt64, newest->msgId(), newest->time(), context);
  // With no cached row the end id is the unset marker and the end time 0.
  return getMsgListWithNavigation(0, pageSize, kNewestRefTime, kUnsetInt64, kUnsetInt64, 0, context);
}

std::shared_ptr<NRHandlerBase> NRMessageEngineV2::getMoreData(std::int32_t pageSize,
                                                              const pf::core::ObjectRef& context) {
  if (!servesCurrentAccount()) return nullptr;
  auto caches = pageCaches();
  // Loading more continues from the oldest cached row, so an empty cache gives null and a refresh
  // has to come first.
  if (caches->numbersOfMsgRecordForDataSource(pageTypeParam_) <= 0) return nullptr;
  auto oldest = caches->lastMsgRecordForCurDataSource(pageTypeParam_);
  if (!oldest) return nullptr;
  return getMsgListWithNavigation(1, pageSize, oldest->time(), oldest->msgId(), 0, 0, context);
}

// Both kinds of load pass through here, with navigation 0 for a refresh and 1 for older messages.
// If the queue refuses the request the result is null and no delegate call follows, so the caller
// has to check it.
std::shared_ptr<NRHandlerBase> NRMessageEngineV2::getMsgListWithNavigation(
    std::uint8_t navigation, std::int32_t pageSize, std::int64_t refTime, std::int64_t refMsgId,
    std::int64_t refEndId, std::int64_t refEndTime, const pf::core::ObjectRef& context) {
  auto request = std::make_shared<NRGetMsgListRequest>();
  request->setMsgType(pageTypeParam_.timeLineType);
  request->setNavigation(navigation);
  request->setPageSize(pageSize);
  // Keeps the low 32 bits of the time.
  request->setRefTime(static_cast<std::int32_t>(static_cast<std::uint32_t>(refTime)));
  request->setRefMsgId(refMsgId);
  request->setRefEndId(refEndId);
  request->setRefEndTime(static_cast<std::int32_t>(static_cast<std::uint32_t>(refEndTime)));
  request->setGroupid(pageTypeParam_.msgGroupId);
  request->setContentType(pageTypeParam_.msgContentType);
  request->setSubType(pageTypeParam_.msgSubType);
  // Only the low 8 bits of the setting are sent: 1 stays 1, while 256 would become 0.
  request->setShieldNulRef(static_cast<std::uint8_t>(NRConfig::profileValueForKey(kShieldBlankRelayKey) & 0xff));
  request->setPriority(500);
  request->setNotificationName(notifyName_);
  request->setNeedErrorDeal(false);
  request->setMaxRetryCount(1);
  // Handed back unchanged with the finish call, so a caller can tell its loads apart.
  request->setContext(context);

  auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!handler) return nullptr;
  // Requests the caller cancelled itself are never reported; forget them.
  std::erase_if(pending_, [](const Pending& p) { return p.handler->isCancelled(); });
  // The request's address serves only as a key to compare with the one a reply names; it is not
  // dereferenced.
  pending_.push_back({handler, request.get()});
  return handler;
}

// ---- The list ---------------------------------------------------------------------

std::int32_t NRMessageEngineV2::loadCacheData(std::int32_t pageSize) {
  if (!servesCurrentAccount()) return 0;
  auto caches = pageCaches();
  caches->loadFirstPageFromLocal(pageTypeParam_, pageSize);
  // The number of rows now in the cache, not the number just read.
  return caches->numbersOfMsgRecordForDataSource(pageTypeParam_);
}

std::int32_t NRMessageEngineV2::getCount() {
  if (!servesCurrentAccount()) return 0;
  return pageCaches()->numbersOfMsgRecordForDataSource(pageTypeParam_);
}

std::shared_ptr<NRDataMsgRecord> NRMessageEngineV2::getDataMsgRecordByIndex(std::int32_t index) {
  if (!servesCurrentAccount()) return nullptr;
  return pageCaches()->msgRecordForCurIndex(pageTypeParam_, index);
}

std::vector<std::shared_ptr<NRDataMsgRecord>> NRMessageEngineV2::listOfMsgRecordForDataSource() {
  if (!servesCurrentAccount()) return {};
  auto list = pageCaches()->listOfMsgRecordForDataSource(pageTypeParam_);
  // A missing list is returned as an empty one.
  return list ? *list : std::vector<std::shared_ptr<NRDataMsgRecord>>();
}

void NRMessageEngineV2::cleanupMsgMemCache() {
  if (!servesCurrentAccount()) return;
  pageCaches()->cleanupMsgCacherForPage(pageTypeParam_);
}

void NRMessageEngineV2::cleanupMsgData(const std::vector<std::int64_t>&) {}

// ---- Replies ------------------------------------------------------------------------

void NRMessageEngineV2::processNotification(const pf::core::Notification& notification) {
  // A failed transport delivers a plain NRBaseResponse.
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  // Without a response there is no request to look up, so pending_ stays as it is and only the
  // error is told.
  if (!response) {
    if (auto d = delegate()) d->systemError(kNRCommonErrorServer);
    return;
  }
  const void* request = response->request().get();
  const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.request == request; });
  // A reply to a request of an engine that was removed before it arrived.
  if (it == pending_.end()) return;
  // Removed before reporting: the delegate may send a new request from its callback, which changes
  // pending_ and would invalidate the iterator.
  pending_.erase(it);
  report(response);
}

// A failed transport or a reply of an unexpected class ends in systemError(). A reply that was
// understood ends in one of the finish calls, even with a non-zero ret, which is passed on with a
// count of 0.
void NRMessageEngineV2::report(const std::shared_ptr<NRBaseResponse>& base) {
  const auto d = delegate();
  if (base->commomErrorType() != 0 || base->iRet() != 0) {
    // The classified error wins: 3 with an iRet of 7 gives 3, while 0 with 7 gives 7.
    const std::int32_t code = base->commomErrorType() != 0 ? base->commomErrorType() : base->iRet();
    if (d) d->systemError(code);
    return;
  }
  auto response = std::dynamic_pointer_cast<NRGetMsgListResponse>(base);
  auto request = std::dynamic_pointer_cast<NRGetMsgListRequest>(base->request());
  if (!response || !request) {
    if (d) d->systemError(kNRCommonErrorServer);
    return;
  }
  const std::int32_t ret = response->ret();
  const pf::core::ObjectRef context = request->context();
  if (request->navigation() == 1) {
    const auto count = ret == 0 ? static_cast<std::int32_t>(response->msgList().size()) : 0;
    if (d) d->getMoreDataFinish(response->hasNext() != 0, ret, count, context);
    return;
  }
  if (request->navigation() != 0) return;
  // A refresh takes its count from the reply's own field, not from the length of the message list
  // as above.
  const std::int32_t count = ret == 0 ? response->refreshMsgCnt() : 0;
  const std::uint8_t type = pageTypeParam_.timeLineType;
  // 0x1D is 11101 in binary, so types 0, 2, 3 and 4 pass on the unread amounts and type 1 does
  // not: shifted by 1 it gives 1110, whose last bit is 0. Testing the range first also keeps the
  // shift below the width of the number, beyond which it is undefined.
  if (ret == 0 && type <= 4 && ((0x1Du >> type) & 1u) != 0) {
    UnreadAmountsHandler handler;
    {
      // Copied under the lock and called outside it, so the handler may itself call
      // setUnreadAmountsHandler() without a deadlock.
      std::lock_guard<std::mutex> g(unreadMutex);
      handler = unreadHandler();
    }
    if (handler)
      handler(response->newMsgAmount(), response->newMentionedAmount(), response->newDirectAmount(),
              response->newFollowerAmount());
  }
  if (d) d->refreshDataFinish(true, ret, count, context);
}

void NRMessageEngineV2::allRequestsCancelled() {
  // A queue posts this just before it cancels its handlers (and a private
  // queue posts it too): look on the next turn at which of the requests
  // still running then were cancelled; those will never deliver.
  std::vector<std::shared_ptr<NRHandlerBase>> running;
  // Handlers cancelled by now were cancelled by their caller and must stay unreported, so only the
  // others are remembered.
  for (const auto& p : pending_)
    if (!p.handler->isCancelled()) running.push_back(p.handler);
  if (running.empty()) return;
  std::weak_ptr<NRMessageEngineV2> weak = std::static_pointer_cast<NRMessageEngineV2>(shared_from_this());
  // The task holds the handlers but only a weak reference to the engine, so an engine released in
  // between is left out.
  pf::core::performOnMainThread([weak, running] {
    if (auto self = weak.lock()) self->reportCancelled(running);
  });
}

void NRMessageEngineV2::reportCancelled(const std::vector<std::shared_ptr<NRHandlerBase>>& handlers) {
  for (const auto& handler : handlers) {
    // Still running, so it was not part of this cancellation; it stays pending for its reply.
    if (!handler->isCancelled()) continue;
    const auto it =
        std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.handler == handler; });
    // Delivered after all.
    if (it == pending_.end()) continue;
    // Removed before the delegate is told, and searched for anew with each handler, because the
    // callback may change pending_. Three cancelled requests give three errors.
    pending_.erase(it);
    if (auto d = delegate()) d->systemError(kNRCommonErrorCancelled);
  }
}

void NRMessageEngineV2::onMsgDeleted(const pf::core::Notification& notification) {
  // A notification without a message id is ignored, and so is one that arrives while another
  // account is in use.
  if (!deletedMsgIdOf(notification) || !servesCurrentAccount()) return;
  // The "deleteMsg" handler has removed the message from every page cache.
  auto d = delegate();
  // The reload call is optional for a delegate, so it is asked first whether it takes it.
  if (d && d->respondsToDataSourceNeedReload()) d->dataSourceNeedReload(0);
}
