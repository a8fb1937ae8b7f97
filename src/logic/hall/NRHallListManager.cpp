/*
 * Sends the page requests of a hall list and routes their answers to hooks of the derived class.
 * pending_ holds the requests sent and not yet answered; an answer that finds no entry there is
 * ignored, which is how cancelling works. The derived class supplies the request, the next page
 * number and the handling of a page, and pageNo_ follows the last page it accepted.
 */
#include "logic/NRHallListManager.h"

#include <algorithm>
#include <utility>

#include "foundation/AccountFace.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"

NRHallListManager::NRHallListManager(std::string notificationName, std::int32_t pageSize, bool pagesByDelegate)
    : pageSize_(pageSize), notificationName_(std::move(notificationName)), pagesByDelegate_(pagesByDelegate) {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, notificationName_, [this](const pf::core::Notification& n) { reply(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
  center.addObserver(self, kNotificationForAccountFaceSaved,
                     [this](const pf::core::Notification& n) { takeAccountFace(n); });
}

// The observers captured a raw this, so they are removed before anything else is torn down.
NRHallListManager::~NRHallListManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cancelNetWorkRequest();
}

void NRHallListManager::cancelNetWorkRequest() {
  for (const auto& p : pending_) NRHandlerQueue::sharedInstance()->cancelRequest(p.handle);
  pending_.clear();
}

void NRHallListManager::resetRequests() { cancelNetWorkRequest(); }

void NRHallListManager::refreshFirstPage() {
  cancelNetWorkRequest();
  sendPage(1);
}

void NRHallListManager::getMorePage() { sendPage(nextPage()); }

void NRHallListManager::sendPage(std::int32_t page) {
  auto request = makeRequest(page);
  request->setPriority(500);
  request->setNotificationName(notificationName_);
  auto handle = NRHandlerQueue::sharedInstance()->addRequest(request);
  // Nothing was queued, so there is no entry to wait on; the failure is reported here, before
  // sendPage() returns.
  if (!handle) {
    reportWillBeginLoading();
    reportResponseError();
    return;
  }
  pending_.push_back({std::move(handle), std::move(request), page, delegateIdentity()});
}

void NRHallListManager::reply(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  auto it = pending_.begin();
  // A reply that names no request is taken as the answer to the oldest entry: with pages 2 and 3
  // pending, it settles page 2.
  if (response && response->request())
    it = std::find_if(pending_.begin(), pending_.end(),
                      [&](const Pending& p) { return p.request == response->request(); });
  // Cancelled, or not asked by this list.
  if (it == pending_.end()) return;
  // Copied because erase() invalidates the iterator and the page number is still needed below.
  const Pending asked = *it;
  pending_.erase(it);
  if (pagesByDelegate_ && asked.context != delegateIdentity()) return;
  reportWillBeginLoading();
  if (!response) {
    reportNoResponse();
    return;
  }
  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    reportResponseError();
    return;
  }
  if (response->ret() != 0) {
    reportCommandFailed(asked.page);
    return;
  }
  // A failure returns earlier and leaves the cursor alone, so the same page can be asked again.
  if (takePage(response, asked.page)) pageNo_ = asked.page;
}

void NRHallListManager::allRequestsCancelled() {
  if (pending_.empty()) return;
  // Emptied before the hooks run, so a delegate that asks again from its error call adds to a
  // fresh pending_ and does not disturb this loop.
  const auto asked = std::exchange(pending_, {});
  for (const auto& p : asked) {
    if (pagesByDelegate_ && p.context != delegateIdentity()) continue;
    reportWillBeginLoading();
    reportResponseError();
  }
}
