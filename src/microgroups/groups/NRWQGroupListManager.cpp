/*
 * Fetches the user's group list page by page and tells a weakly held delegate about each outcome.
 * Refresh and get-more both cancel what is pending and call sendPage; the answer comes back as a
 * notification, is arranged after the order held in the local store, saved there again and then
 * announced. currentPage_ holds the number of the next page to ask for, and sent_ the one request
 * whose answer is still accepted. A refused send and a general cancel are reported through the
 * main thread.
 */
#include "microgroups/NRWQGroupListManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "../common/WQReplies.h"
#include "foundation/GroupRecords.h"
#include "pf/core/MainThread.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRUnityCacheManager.h"

namespace {

std::mutex sharedWQGroupListManagerMutex;
std::shared_ptr<NRWQGroupListManager>& sharedWQGroupListManagerSlot() {
  static std::shared_ptr<NRWQGroupListManager> s;
  return s;
}

}  // namespace

std::shared_ptr<NRWQGroupListManager> NRWQGroupListManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedWQGroupListManagerMutex);
  if (!sharedWQGroupListManagerSlot()) sharedWQGroupListManagerSlot() = std::make_shared<NRWQGroupListManager>();
  return sharedWQGroupListManagerSlot();
}

std::shared_ptr<NRWQGroupListManager> NRWQGroupListManager::setSharedManager(std::shared_ptr<NRWQGroupListManager> m) {
  std::lock_guard<std::mutex> g(sharedWQGroupListManagerMutex);
  return std::exchange(sharedWQGroupListManagerSlot(), std::move(m));
}

void NRWQGroupListManager::releaseIntance() { setSharedManager(nullptr); }

// The observers hold a plain this, so they are valid only until the destructor removes them.
NRWQGroupListManager::NRWQGroupListManager() {
  groupList_.reserve(100);
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, kNotificationForPeltoGroupGetGroupList,
                     [this](const pf::core::Notification& n) { processGetGroupListNotification(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

NRWQGroupListManager::~NRWQGroupListManager() {
  // Stops the callbacks before cancelling, because the cancel may itself lead to a notification.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (requestWQGroupListContext_) NRHandlerQueue::sharedInstance()->cancelRequest(requestWQGroupListContext_);
}

void NRWQGroupListManager::wqGroupListManagerSetDelegate(const NRWQGroupListDelegateRef& delegate) {
  delegate_ = delegate;
}

void NRWQGroupListManager::wqGroupListManagerRemoveDelegate(const NRWQGroupListDelegateRef& delegate) {
  if (delegate_.lock() == delegate) delegate_.reset();
}

// Forgetting sent_ as well as the token matters: an answer already on its way then fails the check
// in processGetGroupListNotification and is dropped.
void NRWQGroupListManager::cancelPending() {
  if (requestWQGroupListContext_) NRHandlerQueue::sharedInstance()->cancelRequest(requestWQGroupListContext_);
  requestWQGroupListContext_.reset();
  sent_.reset();
}

// Goes back to page 0 but keeps the current list, so there is something to show until the answer
// arrives.
std::shared_ptr<NRHandlerBase> NRWQGroupListManager::wqGroupListManagerRefreshGroupList() {
  cancelPending();
  currentPage_ = 0;
  return sendPage();
}

// Asks for currentPage_, which moves on only after a usable answer. A page that failed or was
// cancelled is therefore asked for again.
std::shared_ptr<NRHandlerBase> NRWQGroupListManager::wqGroupListManagerGetMoreGroupList() {
  cancelPending();
  return sendPage();
}

// Does not cancel anything itself; callers run cancelPending first, so that two requests are never
// outstanding together.
std::shared_ptr<NRHandlerBase> NRWQGroupListManager::sendPage() {
  auto request = std::make_shared<NRGetWQListRequest>();
  request->setPNo(currentPage_);
  request->setPSize(kPageSize);
  request->setPriority(500);
  request->setIsAllowDuplication(true);
  request->setNotificationName(std::string(kNotificationForPeltoGroupGetGroupList));
  sent_ = request;
  requestWQGroupListContext_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!requestWQGroupListContext_) {
    std::weak_ptr<NRWQGroupListManager> weak = std::static_pointer_cast<NRWQGroupListManager>(shared_from_this());
    // The delegate hears of a refused request just as it does of a failed one. A refresh started
    // in the meantime changes sent_, and this task then stays silent.
    pf::core::performOnMainThread([weak, request] {
      auto self = weak.lock();
      if (!self || self->sent_ != request) return;
      self->sent_.reset();
      self->reportFailure(kNRCommonErrorServer);
    });
  }
  return requestWQGroupListContext_;
}

NRWQGroupList NRWQGroupListManager::wqGroupListManagerGetGroupList() { return groupList_; }

// Null is handled differently in the two places: the list in memory stays as it is, while the
// store receives an empty list.
void NRWQGroupListManager::wqGroupListManagerSaveGroupListToCache(const NRList<std::shared_ptr<NRDataWQSmpInf>>& groups) {
  if (groups) groupList_ = *groups;
  auto store = NRUnityCacheManager::shareInstance();
  if (store) store->saveWQSmpInfArrayToLocal(groups ? *groups : NRWQGroupList{});
}

// Null means there is no store or it returned no list, and the list in memory is then left alone.
// An empty stored list does replace it.
NRList<std::shared_ptr<NRDataWQSmpInf>> NRWQGroupListManager::wqGroupListManagerLoadGroupListFromCache() {
  auto store = NRUnityCacheManager::shareInstance();
  auto stored = store ? store->loadWQSmpInfArrayFromLocal() : nullptr;
  if (stored) groupList_ = *stored;
  return stored;
}

void NRWQGroupListManager::reportFailure(std::int32_t code) {
  if (auto d = delegate_.lock()) d->wqGroupListManagerRequestFailedWithErrCode(code);
}

// Keeps the stored order for groups the user already had and puts new ones at the end. With stored
// ids 3, 1, 2 and received ids 2, 4, 3 the first pass gives 3, 2, the second adds 4, and the
// result is 3, 2, 4; id 1 was not received and drops out.
void NRWQGroupListManager::rearrangeGroupList(const NRWQGroupList& received) {
  auto store = NRUnityCacheManager::shareInstance();
  auto stored = store ? store->loadWQSmpInfArrayFromLocal() : nullptr;
  if (!stored) {
    groupList_ = received;
  } else {
    NRWQGroupList merged;
    for (const auto& old : *stored) {
      if (!old) continue;
      // The comparison reads each received record without a null check, so the caller must pass a
      // list free of nulls. The received record is the one kept, so its newer data replaces the
      // stored copy.
      auto it = std::find_if(received.begin(), received.end(), [&](const auto& g) { return g->wqId() == old->wqId(); });
      if (it != received.end()) merged.push_back(*it);
    }
    for (const auto& g : received) {
      const bool known = std::any_of(stored->begin(), stored->end(),
                                     [&](const auto& old) { return old && old->wqId() == g->wqId(); });
      if (!known) merged.push_back(g);
    }
    groupList_ = std::move(merged);
  }
  // Saved even when nothing was stored before, so that the next answer has an order to follow.
  if (store) store->saveWQSmpInfArrayToLocal(groupList_);
}

void NRWQGroupListManager::processGetGroupListNotification(const pf::core::Notification& n) {
  auto response = nr_wq::responseOf(n);
  if (!sent_ || (response && response->request() != sent_)) return;
  // Taken before sent_ is cleared, since the page number is needed further down. The unchecked
  // cast holds because sendPage puts only this request type into sent_.
  const auto request = std::static_pointer_cast<NRGetWQListRequest>(sent_);
  sent_.reset();
  requestWQGroupListContext_.reset();
  auto page = std::dynamic_pointer_cast<NRGetWQListResponse>(response);
  // A missing response, one of another type and an unusable one all end here, before the list, the
  // store or currentPage_ is touched.
  if (!response || !page || !response->isUsable()) {
    reportFailure(response ? nr_wq::failureCode(*response) : kNRCommonErrorServer);
    return;
  }
  // Groups without a name are left out. Dropping nulls here also gives rearrangeGroupList the
  // input it depends on.
  NRWQGroupList received;
  for (const auto& g : page->wqList())
    if (g && g->wqName() && !g->wqName()->empty()) received.push_back(g);
  rearrangeGroupList(received);
  const auto hasNext = static_cast<std::int8_t>(page->hasNext());
  // Counted from the answered request, not from currentPage_: after page 0 it becomes 1, and the
  // next get-more asks for page 1. This happens before the delegate check, so paging advances even
  // when nobody is listening.
  currentPage_ = request->pNo() + 1;
  auto d = delegate_.lock();
  if (!d) return;
  // The page number picks the callback, so a get-more that went out for page 0 is announced as a
  // refresh.
  if (request->pNo() != 0)
    d->wqGroupListManagerDidGetMoreGroupList(hasNext);
  else
    d->wqGroupListManagerDidRefreshGroupList(hasNext);
}

// With nothing outstanding there is nothing to report. Otherwise the failure is tied to the
// request that was pending at this moment, not to one sent later.
void NRWQGroupListManager::allRequestsCancelled() {
  if (!sent_) return;
  std::weak_ptr<NRWQGroupListManager> weak = std::static_pointer_cast<NRWQGroupListManager>(shared_from_this());
  pf::core::performOnMainThread([weak, sent = sent_] {
    auto self = weak.lock();
    if (!self || self->sent_ != sent) return;
    self->sent_.reset();
    self->requestWQGroupListContext_.reset();
    self->reportFailure(kNRCommonErrorCancelled);
  });
}
