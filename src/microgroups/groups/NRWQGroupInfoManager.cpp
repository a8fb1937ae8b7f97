/*
 * Asks the server for the details of one or several groups and passes the result to a single,
 * weakly held delegate. A request goes into the handler queue, and its answer returns as a
 * notification that fills the result list, and on one path the lookup table, before the delegate
 * is called. sent_ identifies the one outstanding request: an answer, a refused send or a general
 * cancel must match it and clears it, so each request is settled at most once. The members have no
 * lock of their own; the mutex here covers just the shared instance.
 */
#include "microgroups/NRWQGroupInfoManager.h"

#include <mutex>
#include <utility>

#include "../common/WQReplies.h"
#include "foundation/GroupRecords.h"
#include "pf/core/MainThread.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedWQGroupInfoManagerMutex;
std::shared_ptr<NRWQGroupInfoManager>& sharedWQGroupInfoManagerSlot() {
  static std::shared_ptr<NRWQGroupInfoManager> s;
  return s;
}

}  // namespace

std::shared_ptr<NRWQGroupInfoManager> NRWQGroupInfoManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedWQGroupInfoManagerMutex);
  if (!sharedWQGroupInfoManagerSlot()) sharedWQGroupInfoManagerSlot() = std::make_shared<NRWQGroupInfoManager>();
  return sharedWQGroupInfoManagerSlot();
}

// The previous manager is returned by value, so if nobody else owns it, it is destroyed by the
// caller after the mutex is released.
std::shared_ptr<NRWQGroupInfoManager> NRWQGroupInfoManager::setSharedManager(std::shared_ptr<NRWQGroupInfoManager> m) {
  std::lock_guard<std::mutex> g(sharedWQGroupInfoManagerMutex);
  return std::exchange(sharedWQGroupInfoManagerSlot(), std::move(m));
}

void NRWQGroupInfoManager::releaseIntance() { setSharedManager(nullptr); }

// The callbacks capture a plain this because shared_from_this cannot be used inside a constructor.
// That makes the removal in the destructor essential.
NRWQGroupInfoManager::NRWQGroupInfoManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, kNotificationForPeltoGroupGetGroupInf,
                     [this](const pf::core::Notification& n) { processGetGroupInfoNotification(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

NRWQGroupInfoManager::~NRWQGroupInfoManager() {
  // Observers go first, so a notification caused by the cancel below cannot reach an object that
  // is being destroyed.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (requestWQGroupInfoContext_) NRHandlerQueue::sharedInstance()->cancelRequest(requestWQGroupInfoContext_);
}

void NRWQGroupInfoManager::wqGroupInfoManagerAddDelegate(const NRWQGroupInfoDelegateRef& delegate) {
  delegate_ = delegate;
}

void NRWQGroupInfoManager::wqGroupInfoManagerRemoveDelegate(const NRWQGroupInfoDelegateRef& delegate) {
  // Clears the slot only for the delegate that currently holds it. A screen that closes late
  // therefore cannot detach the one that replaced it.
  if (delegate_.lock() == delegate) delegate_.reset();
}

// Starts a new query and gives up the previous one. Old results are cleared at once, so the
// getters return nothing until the new answer arrives. The return value is null when the queue did
// not take the request.
std::shared_ptr<NRHandlerBase> NRWQGroupInfoManager::wqGroupInfoManagerRequestGroupInfos(
    const std::vector<std::int64_t>& wqIds) {
  if (requestWQGroupInfoContext_) NRHandlerQueue::sharedInstance()->cancelRequest(requestWQGroupInfoContext_);
  requestWQGroupInfoContext_.reset();
  groupInfoList_.clear();
  groupInfoDict_.clear();
  auto request = std::make_shared<NRGetWQInfRequest>();
  request->setWqIdList(wqIds);
  request->setPriority(500);
  request->setIsAllowDuplication(true);
  request->setNotificationName(std::string(kNotificationForPeltoGroupGetGroupInf));
  // Set before addRequest, so that a notification posted from within that call would already find
  // its request here.
  sent_ = request;
  requestWQGroupInfoContext_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!requestWQGroupInfoContext_) {
    std::weak_ptr<NRWQGroupInfoManager> weak = std::static_pointer_cast<NRWQGroupInfoManager>(shared_from_this());
    // A refused request still ends in a delegate callback, delivered on the main thread. The task
    // holds the request itself, so its address cannot be reused and the comparison with sent_ is
    // reliable; if a newer query has replaced it, the task does nothing.
    pf::core::performOnMainThread([weak, request] {
      auto self = weak.lock();
      if (!self || self->sent_ != request) return;
      self->sent_.reset();
      self->reportFailure(kNRCommonErrorServer);
    });
  }
  return requestWQGroupInfoContext_;
}

std::shared_ptr<NRHandlerBase> NRWQGroupInfoManager::wqGroupInfoManagerRequestGroupInfo(std::int64_t wqId) {
  return wqGroupInfoManagerRequestGroupInfos({wqId});
}

NRWQGroupInfoList NRWQGroupInfoManager::wqGroupInfoManagerGetGroupInfoList() { return groupInfoList_; }

// Returns null for an id not in the table. The table is filled only when an answer takes the list
// path in processGetGroupInfoNotification.
std::shared_ptr<NRDataWQDtl> NRWQGroupInfoManager::groupInfoOfGroup(std::int64_t wqId) const {
  auto it = groupInfoDict_.find(wqId);
  return it == groupInfoDict_.end() ? nullptr : it->second;
}

void NRWQGroupInfoManager::reportFailure(std::int32_t code) {
  if (auto d = delegate_.lock()) d->wqGroupInfoManagerRequestFailedWithErrCode(code);
}

void NRWQGroupInfoManager::processGetGroupInfoNotification(const pf::core::Notification& n) {
  auto response = nr_wq::responseOf(n);
  // An answer to some other request is ignored. A notification without a response cannot be
  // matched, so it counts as a failure of the outstanding request.
  if (!sent_ || (response && response->request() != sent_)) return;
  // Cleared before any delegate call, so a delegate that starts a new query from its callback does
  // not have that query wiped afterwards.
  sent_.reset();
  requestWQGroupInfoContext_.reset();
  auto page = std::dynamic_pointer_cast<NRGetWQInfResponse>(response);
  if (!response || !page || !response->isUsable()) {
    reportFailure(response ? nr_wq::failureCode(*response) : kNRCommonErrorServer);
    return;
  }
  groupInfoList_.clear();
  for (const auto& info : page->wqDtlList())
    if (info) groupInfoList_.push_back(info);
  auto d = delegate_.lock();
  // Null entries are already gone, so a reply of one record and one null counts as one. One record
  // goes straight to a delegate that supports the single-record callback; zero, several, or a
  // delegate without that support leads to the plain callback below.
  if (groupInfoList_.size() == 1 && d && d->respondsToDidGetGroupInfoRecord()) {
    d->wqGroupInfoManagerDidGetGroupInfo(groupInfoList_.front());
    return;
  }
  // If the reply repeats an id, the table keeps the last record while the list keeps both.
  for (const auto& info : groupInfoList_) groupInfoDict_[info->wqId()] = info;
  if (d) d->wqGroupInfoManagerDidGetGroupInfo();
}

void NRWQGroupInfoManager::allRequestsCancelled() {
  if (!sent_) return;
  std::weak_ptr<NRWQGroupInfoManager> weak = std::static_pointer_cast<NRWQGroupInfoManager>(shared_from_this());
  // Remembers which request was cancelled. If it has been answered or replaced by the time the
  // task runs, sent_ no longer matches and no failure is reported.
  pf::core::performOnMainThread([weak, sent = sent_] {
    auto self = weak.lock();
    if (!self || self->sent_ != sent) return;
    self->sent_.reset();
    self->requestWQGroupInfoContext_.reset();
    self->reportFailure(kNRCommonErrorCancelled);
  });
}
