/*
 * Sends the request that keeps or drops one search word, then brings the local copies in line once
 * the server agrees. The word and operation are remembered when the request is sent, because
 * reply() works from them and not from the response. On success the listeners are told and the
 * cache is updated, and a newly kept word also enters the list of NRGetSearchRecordManager. One
 * request is awaited at a time.
 */
#include "logic/NRKeepSearchRecordManager.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "../comments/ListReplySupport.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRGetSearchRecordManager.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRUnityCacheManager.h"

namespace {

std::mutex sharedKeepSearchRecordManagerMutex;
std::shared_ptr<NRKeepSearchRecordManager>& sharedKeepSearchRecordManagerSlot() {
  static std::shared_ptr<NRKeepSearchRecordManager> s;
  return s;
}

}  // namespace

std::shared_ptr<NRKeepSearchRecordManager> NRKeepSearchRecordManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedKeepSearchRecordManagerMutex);
  if (!sharedKeepSearchRecordManagerSlot()) sharedKeepSearchRecordManagerSlot() = std::make_shared<NRKeepSearchRecordManager>();
  return sharedKeepSearchRecordManagerSlot();
}

std::shared_ptr<NRKeepSearchRecordManager> NRKeepSearchRecordManager::setSharedManager(
    std::shared_ptr<NRKeepSearchRecordManager> m) {
  std::lock_guard<std::mutex> g(sharedKeepSearchRecordManagerMutex);
  // Returns the replaced manager, so its destructor, which may cancel a request, runs outside the
  // lock.
  return std::exchange(sharedKeepSearchRecordManagerSlot(), std::move(m));
}

NRKeepSearchRecordManager::NRKeepSearchRecordManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, kNotificationOfKeepSearchRecord, [this](const pf::core::Notification& n) { reply(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allCancelled(); });
}

NRKeepSearchRecordManager::~NRKeepSearchRecordManager() {
  // Observers go first, so that notifications posted during the cancel below no longer reach this
  // object.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (netWorkRequest_) NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
}

// Duplicates are not filtered: a listener added twice is told twice.
void NRKeepSearchRecordManager::keepSearchRecordManagerSetDelegate(const NRKeepSearchRecordDelegateRef& delegate) {
  if (delegate) delegateArr_.push_back(delegate);
}

void NRKeepSearchRecordManager::keepSearchRecordManagerRemoveDelegate(const NRKeepSearchRecordDelegateRef& delegate) {
  nr_lists::removeWeak(delegateArr_, delegate);
}

// A new operation replaces the one still awaited, and the listeners get no report from here for
// the replaced one.
void NRKeepSearchRecordManager::keepSearchRecordManagerAddOrRemoveKeyword(const std::string& keyword,
                                                                         std::uint8_t oprType) {
  word_ = keyword;
  type_ = oprType;
  if (netWorkRequest_) NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
  auto request = std::make_shared<NRKeepSearchRecordRequest>();
  request->setKeyword(keyword);
  request->setOprType(oprType);
  request->setPriority(500);
  request->setNotificationName(kNotificationOfKeepSearchRecord);
  sent_ = request;
  netWorkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  // No handle means no reply to wait for, so the listeners hear of the failure before this call
  // returns.
  if (!netWorkRequest_) {
    sent_.reset();
    reportFailed(nr_lists::kUnknownFailure);
  }
}

void NRKeepSearchRecordManager::reportFailed(std::int32_t code) {
  // Iterates over a copy, so a listener may add or remove itself during its callback. Listeners
  // that no longer exist are skipped.
  const auto delegates = delegateArr_;
  for (const auto& weak : delegates)
    if (auto d = weak.lock()) d->keepSearchRecordManagerOperationFailed(code);
}

void NRKeepSearchRecordManager::reply(const pf::core::Notification& n) {
  // A failure may arrive as a bare response (nothing was decoded).
  auto response = n.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = n.object.objectAs<NRBaseResponse>();
  // Only the latest request counts, which keeps word_ and type_ matched to the reply; a response
  // that names no request is taken as its answer.
  if (!netWorkRequest_ || !response || (response->request() && response->request() != sent_)) return;
  netWorkRequest_.reset();
  sent_.reset();
  // A refusal (ret) is a failure too: nothing is stored for it. Dropping a
  // word that is not kept (dropped by another client of the account): it is
  // dropped, as asked.
  const bool alreadySo = type_ == 1 && response->answersNothingToRemove();
  // For example, a removal answered with "nothing to remove" passes on to the success path, while
  // the same answer to an add is judged by isUsable() alone.
  if (!response->isUsable() && !alreadySo) {
    reportFailed(nr_lists::failureCode({response->commomErrorType(), response->iRet(), response->ret()}));
    return;
  }
  const auto delegates = delegateArr_;
  for (const auto& weak : delegates)
    if (auto d = weak.lock()) d->keepSearchRecordManagerOperationSucceed();
  auto caches = NRUnityCacheManager::shareInstance();
  // Operation 1 removes the word from the cache only; the list held by NRGetSearchRecordManager is
  // not changed here.
  if (type_ == 1) {
    caches->deleteKeptRecordInfo(word_);
    return;
  }
  // Operation 0 adds. Any other value is reported as a success but stores nothing.
  if (type_ != 0) return;
  auto record = std::make_shared<NRDataKeptRecordInf>();
  record->setKeyword(word_);
  // Whole seconds, rounded down: 1000.9 is stored as 1000.
  record->setUpdtime(static_cast<std::int32_t>(std::floor(pf::core::now().secondsSince1970)));
  caches->saveOneKeptRecordInfo(*record);
  auto kept = NRGetSearchRecordManager::shareManager();
  const auto list = kept->getSearchRecordManagerGetDataSource();
  // The comparison is exact, so "Cafe" and "cafe" are two words. A word already listed keeps its
  // place and its record in memory, although the cache has just been given the new one. The check
  // is needed because getSearchRecordManagerAddData() inserts whatever it gets.
  const bool present = std::any_of(list.begin(), list.end(), [&](const auto& r) { return r && r->keyword() == word_; });
  if (!present) kept->getSearchRecordManagerAddData(record);
}

void NRKeepSearchRecordManager::allCancelled() {
  if (!netWorkRequest_) return;
  std::weak_ptr<NRKeepSearchRecordManager> weak =
      std::static_pointer_cast<NRKeepSearchRecordManager>(shared_from_this());
  // Holding the handle as a token ties the delayed failure to the cancelled request: if a reply or
  // a new operation has changed netWorkRequest_ by then, nothing is reported.
  pf::core::performOnMainThread([weak, token = netWorkRequest_] {
    auto self = weak.lock();
    if (!self || self->netWorkRequest_ != token) return;
    self->netWorkRequest_.reset();
    self->sent_.reset();
    self->reportFailed(nr_lists::kUnknownFailure);
  });
}
