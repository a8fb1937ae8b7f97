/*
 * Loads the account's kept search records page by page and holds them in memory for one delegate.
 * A refresh or a get-more call sends a request from lastPos_, and reply() replaces or extends the
 * list, stores the next position, tells the delegate and saves the merged list to the cache.
 * netWorkRequest_ and sent_ identify the request still awaited, and both are cleared before an
 * outcome is told.
 */
#include "logic/NRGetSearchRecordManager.h"

#include <mutex>
#include <utility>

#include "../comments/ListReplySupport.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Bundle.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRUnityCacheManager.h"

namespace {

std::mutex sharedGetSearchRecordManagerMutex;
std::shared_ptr<NRGetSearchRecordManager>& sharedGetSearchRecordManagerSlot() {
  static std::shared_ptr<NRGetSearchRecordManager> s;
  return s;
}

constexpr const char* kDataLoadErrorKey = "str_data_load_error";

}  // namespace

std::shared_ptr<NRGetSearchRecordManager> NRGetSearchRecordManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedGetSearchRecordManagerMutex);
  if (!sharedGetSearchRecordManagerSlot()) sharedGetSearchRecordManagerSlot() = std::make_shared<NRGetSearchRecordManager>();
  return sharedGetSearchRecordManagerSlot();
}

std::shared_ptr<NRGetSearchRecordManager> NRGetSearchRecordManager::setSharedManager(
    std::shared_ptr<NRGetSearchRecordManager> m) {
  std::lock_guard<std::mutex> g(sharedGetSearchRecordManagerMutex);
  return std::exchange(sharedGetSearchRecordManagerSlot(), std::move(m));
}

// The observers capture a plain pointer, so the destructor has to remove them.
NRGetSearchRecordManager::NRGetSearchRecordManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, kNotificationOfGetSearchRecord, [this](const pf::core::Notification& n) { reply(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allCancelled(); });
}

NRGetSearchRecordManager::~NRGetSearchRecordManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cancel();
}

// Clearing the delegate drops the records and the pending request. lastPos_ keeps its value, which
// getSearchRecordManagerGetMoreData() corrects when it finds the list empty.
void NRGetSearchRecordManager::getSearchRecordManagerSetDelegate(const NRGetSearchRecordDelegateRef& delegate) {
  delegate_ = delegate;
  if (delegate) return;
  dataSource_.clear();
  hasMore_ = true;
  cancel();
}

// The records stay until the reply is in; reply() clears them because the requested position was
// 0.
void NRGetSearchRecordManager::getSearchRecordManagerRefreshData() {
  lastPos_ = 0;
  cancel();
  request();
}

void NRGetSearchRecordManager::getSearchRecordManagerGetMoreData() {
  // An empty list has nothing to continue from, and an old position would skip the records before
  // it.
  if (dataSource_.empty()) lastPos_ = 0;
  request();
}

NRKeptRecordList NRGetSearchRecordManager::getSearchRecordManagerGetDataSource() { return dataSource_; }

// Puts the record first without looking for a duplicate, so the caller checks that. Neither the
// cache nor the position changes, and hasMore_ is repeated as it stands.
void NRGetSearchRecordManager::getSearchRecordManagerAddData(const std::shared_ptr<NRDataKeptRecordInf>& record) {
  if (!record) return;
  dataSource_.insert(dataSource_.begin(), record);
  if (auto d = delegate()) {
    d->getSearchRecordManagerDidLoadDataSucceed();
    d->getSearchRecordManagerDidLoadDataHasMore(hasMore_);
  }
}

void NRGetSearchRecordManager::request() {
  auto request = std::make_shared<NRGetSearchRecordRequest>();
  request->setLastPos(lastPos_);
  request->setPageSize(kPageSize);
  request->setPriority(500);
  request->setNotificationName(kNotificationOfGetSearchRecord);
  sent_ = request;
  // Remembers where this request starts, as reply() needs it to choose between replacing and
  // appending.
  requestedPos_ = lastPos_;
  netWorkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  // Without a handle no reply can be matched, so the failure is told at once, inside the caller's
  // own call.
  if (!netWorkRequest_) {
    sent_.reset();
    if (auto d = delegate()) d->getSearchRecordManagerDidLoadDataNoResponse(nr_lists::kUnknownFailure);
  }
}

void NRGetSearchRecordManager::cancel() {
  if (netWorkRequest_) NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
  netWorkRequest_.reset();
  sent_.reset();
}

void NRGetSearchRecordManager::reply(const pf::core::Notification& n) {
  // A failure may arrive as a bare response (nothing was decoded).
  auto response = n.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = n.object.objectAs<NRBaseResponse>();
  // A response that names no request is accepted while one is awaited; one that names a different
  // request is ignored.
  if (!netWorkRequest_ || !response || (response->request() && response->request() != sent_)) return;
  netWorkRequest_.reset();
  sent_.reset();
  auto d = delegate();
  // Told when the reply is in hand, ahead of the success or failure that follows.
  if (d) d->getSearchRecordManagerWillBeginLoading();
  // Transport and envelope failures are told as "no response" with a code. A refusal by the
  // command itself, such as ret 5 with the other two at 0, is told below as a failure with a
  // localized text.
  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    if (d) d->getSearchRecordManagerDidLoadDataNoResponse(
        nr_lists::failureCode({response->commomErrorType(), response->iRet()}));
    return;
  }
  if (response->ret() != 0) {
    if (d) d->getSearchRecordManagerDidLoadDataFailed(
        pf::core::Bundle::mainBundle()->localizedStringForKey(kDataLoadErrorKey), response->ret());
    return;
  }
  const auto page = std::dynamic_pointer_cast<NRGetSearchRecordResponse>(response);
  if (!page) {
    if (d) d->getSearchRecordManagerDidLoadDataNoResponse(nr_lists::kUnknownFailure);
    return;
  }
  // A refresh sends 0 and replaces the list. If its reply gives position 40, the next request
  // sends 40 and its records are appended. After a failed refresh the position is still 0, so a
  // get-more call starts from the top and replaces the old records instead of repeating them.
  if (requestedPos_ == 0) dataSource_.clear();
  for (const auto& record : page->keptRecordList())
    if (record) dataSource_.push_back(record);
  hasMore_ = page->hasNext() != 0;
  lastPos_ = page->lastPos();
  if (d) {
    d->getSearchRecordManagerDidLoadDataSucceed();
    d->getSearchRecordManagerDidLoadDataHasMore(hasMore_);
  }
  NRUnityCacheManager::shareInstance()->saveKeptRecordInfo(dataSource_);
}

void NRGetSearchRecordManager::allCancelled() {
  if (!netWorkRequest_) return;
  // The queue cancels its requests after this notification; the failure is
  // told on a later turn, unless a new request replaced this one.
  std::weak_ptr<NRGetSearchRecordManager> weak =
      std::static_pointer_cast<NRGetSearchRecordManager>(shared_from_this());
  // The weak pointer lets the manager go away before the later turn. shared_from_this() requires
  // that a shared pointer owns it, as shareManager() ensures.
  pf::core::performOnMainThread([weak, token = netWorkRequest_] {
    auto self = weak.lock();
    if (!self || self->netWorkRequest_ != token) return;
    self->netWorkRequest_.reset();
    self->sent_.reset();
    if (auto d = self->delegate()) d->getSearchRecordManagerDidLoadDataNoResponse(nr_lists::kUnknownFailure);
  });
}
