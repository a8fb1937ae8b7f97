/*
 * Sends a report to the server, at most one at a time, and turns its outcome into one call on the
 * delegate. The request goes out through the shared handler queue and its reply returns as a
 * notification, which the constructor subscribes to together with the one that says all requests
 * were cancelled. A handler in netWorkRequest_ marks a report as outstanding; replies and
 * cancellations clear it before the delegate hears of them.
 */
#include "logic/NRInformManager.h"

#include <mutex>
#include <utility>

#include "common/ReplyCode.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHelper.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedInformManagerMutex;
std::shared_ptr<NRInformManager>& sharedInformManagerSlot() {
  static std::shared_ptr<NRInformManager> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRInformManager> NRInformManager::sharedInstance() {
  std::lock_guard<std::mutex> g(sharedInformManagerMutex);
  auto& slot = sharedInformManagerSlot();
  if (!slot) slot = std::make_shared<NRInformManager>();
  return slot;
}

// The manager handed back lets a caller restore it later; after a null argument the next
// sharedInstance creates a fresh one.
std::shared_ptr<NRInformManager> NRInformManager::setSharedInstance(std::shared_ptr<NRInformManager> manager) {
  std::lock_guard<std::mutex> g(sharedInformManagerMutex);
  return std::exchange(sharedInformManagerSlot(), std::move(manager));
}

NRInformManager::NRInformManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(static_cast<const void*>(this), kNotificationForInformSomething,
                     [this](const pf::core::Notification& n) { informNotify(n); });
  center.addObserver(static_cast<const void*>(this), kAllRequestCancelled,
                     [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

NRInformManager::~NRInformManager() {
  // The observers captured a plain this, so they must be gone before the object is.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (netWorkRequest_) netWorkRequest_->cancel();
}

void NRInformManager::informManagerInformSomething(const NROptString& text, std::uint8_t type) {
  if (netWorkRequest_) {
    NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
    netWorkRequest_.reset();
    // The replaced report's failure goes to the delegate that was set when it was sent, even if
    // another has been set since; sender_ is emptied before the call.
    if (auto previous = std::exchange(sender_, {}).lock()) previous->informManagerDidInformFailed(kNRCommonErrorCancelled);
  }
  auto request = std::make_shared<NRInformSomethingRequest>();
  // A null text leaves the request's text unset, and the report is still sent.
  if (text) request->setInformText(pf::core::Bytes(text->begin(), text->end()));
  request->setType(type);
  request->setPriority(500);
  request->setNeedErrorDeal(false);
  request->setNotificationName(std::string(kNotificationForInformSomething));
  sender_ = delegate_;
  netWorkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!netWorkRequest_) {
    // Nothing was sent: the report failed at once.
    sender_.reset();
    if (auto d = delegate()) d->informManagerDidInformFailed(nr_logic::failureCode(nullptr));
  }
}

void NRInformManager::informNotify(const pf::core::Notification& notification) {
  netWorkRequest_.reset();
  sender_.reset();
  // The reply is looked for in userInfo first, then in the notification's object; finding none
  // counts as a failure.
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  const auto d = delegate();
  if (!d) return;
  if (!response || !response->isUsable()) {
    d->informManagerDidInformFailed(nr_logic::failureCode(response.get()));
  } else {
    d->informManagerDidInformSuccess();
  }
}

void NRInformManager::allRequestsCancelled() {
  // The broadcast concerns every request in the queue, so it means nothing here without an
  // outstanding report.
  if (!netWorkRequest_) return;
  netWorkRequest_.reset();
  sender_.reset();
  if (auto d = delegate()) d->informManagerDidInformFailed(kNRCommonErrorCancelled);
}

void NRInformManager::informManagerSetDelegate(const NRInformDelegateRef& delegate) { delegate_ = delegate; }

void NRInformManager::informManagerRemoveDelegate(const NRInformDelegateRef& delegate) {
  // Only the current delegate can remove itself, so a late removal leaves its successor in place.
  if (delegate && delegate_.lock() == delegate) delegate_.reset();
}
