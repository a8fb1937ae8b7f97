/*
 * Drives one paged list with at most one request in flight. request() cancels the former one,
 * sends the next and remembers its page; processNotification matches the answer, lets the subclass
 * store it through takePage and then tells the delegates. requestNumber_ rises with every send,
 * cancel and finished answer, so a delayed failure can tell that it is out of date.
 */
#include "logic/NRTopicPicPagedEngine.h"

#include "common/ReplyCode.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHelper.h"

NRTopicPicPagedEngine::NRTopicPicPagedEngine(pf::core::Value flag, std::string_view requestPrefix)
    : NRBaseEngine(std::move(flag)), requestName_(uniqueRequestNotificationName(requestPrefix)) {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(static_cast<const void*>(this), requestName_,
                     [this](const pf::core::Notification& n) { processNotification(n); });
  center.addObserver(static_cast<const void*>(this), kAllRequestCancelled,
                     [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

NRTopicPicPagedEngine::~NRTopicPicPagedEngine() {
  // Observers go first, so nothing posted during the cancelling can come back into this object.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cancelRequest();
}

void NRTopicPicPagedEngine::refreshData() {
  willRefresh();
  request(1);
}

// currentPage_ moves only on success, so after a failed page 3 it is still 2 and page 3 is asked
// for again.
void NRTopicPicPagedEngine::loadNextPageData() { request(currentPage_ + 1); }

void NRTopicPicPagedEngine::cancelRequest() {
  // Raised even with nothing in flight, because a failure from failLater may still be waiting and
  // must be dropped.
  ++requestNumber_;
  if (!networkRequest_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(networkRequest_);
  networkRequest_.reset();
}

void NRTopicPicPagedEngine::request(std::int32_t page) {
  cancelRequest();
  auto sent = makeRequest(page);
  sent->setPriority(kPriority);
  sent->setNotificationName(requestName_);
  requestedPage_ = page;
  const std::uint64_t number = ++requestNumber_;
  networkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(sent);
  // Told later, so that delegates are not called from inside their own refresh call. If this
  // request has number 9, a new one before then raises the count to 11 and the failure is
  // discarded.
  if (!networkRequest_) failLater(number, kNRCommonErrorServer, page == 1);
}

void NRTopicPicPagedEngine::processNotification(const pf::core::Notification& notification) {
  if (notification.name != requestName_) return;
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  if (!networkRequest_ || !response || response->request() != networkRequest_->request()) return;
  // Cleared before any delegate runs, since a delegate may start the next request from its
  // callback.
  networkRequest_.reset();
  ++requestNumber_;
  const bool firstPage = requestedPage_ == 1;
  if (!response->isUsable()) {
    tellFailure(nr_logic::failureCode(response.get()), firstPage);
    return;
  }
  // Only a usable first page empties the list; a failed refresh leaves the old items in place.
  if (firstPage) mutableCacheArray().clear();
  takePage(*response, firstPage);
  // Set before the delegates hear of it, so a load started in their callback asks for the right
  // page.
  currentPage_ = requestedPage_;
  tellSuccess(firstPage);
}

void NRTopicPicPagedEngine::allRequestsCancelled() {
  if (!networkRequest_) return;
  networkRequest_.reset();
  failLater(requestNumber_, kNRCommonErrorServer, requestedPage_ == 1);
}

void NRTopicPicPagedEngine::failLater(std::uint64_t number, std::int32_t code, bool isRefresh) {
  // Needs the engine to be owned by a shared_ptr already, so no request may start in a
  // constructor.
  std::weak_ptr<NRTopicPicPagedEngine> weak = std::static_pointer_cast<NRTopicPicPagedEngine>(shared_from_this());
  pf::core::performOnMainThread([weak, number, code, isRefresh] {
    auto self = weak.lock();
    if (!self || self->requestNumber_ != number) return;
    ++self->requestNumber_;
    self->tellFailure(code, isRefresh);
  });
}
