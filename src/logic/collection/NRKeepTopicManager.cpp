/*
 * Sends requests to keep or let go of a topic, one in flight at a time, and tells the outcome to
 * the delegates whose context number equals the request's. Sending stores the request in sent_ and
 * the queue's handle in netWorkRequest_; the reply arrives as a notification and is matched
 * against sent_. A success updates the subscription and topic list managers before the delegates
 * hear of it. A new request cancels the one in flight, and a cancel-all ends it as a failure.
 */
#include "logic/NRKeepTopicManager.h"
#include "logic/NRSubscribeManager.h"
#include "logic/NRTopicMsgListViewManager.h"

#include <mutex>
#include <utility>

#include "../comments/ListReplySupport.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedKeepTopicManagerMutex;
// The function-local static is built on first call, so the slot is usable even during static
// initialisation. Callers hold the mutex above.
std::shared_ptr<NRKeepTopicManager>& sharedKeepTopicManagerSlot() {
  static std::shared_ptr<NRKeepTopicManager> s;
  return s;
}

}  // namespace

std::shared_ptr<NRKeepTopicManager> NRKeepTopicManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedKeepTopicManagerMutex);
  if (!sharedKeepTopicManagerSlot()) sharedKeepTopicManagerSlot() = std::make_shared<NRKeepTopicManager>();
  return sharedKeepTopicManagerSlot();
}

// The previous manager goes back to the caller, so its destructor does not run under the lock.
// After a null is set, the next shareManager() builds a fresh one.
std::shared_ptr<NRKeepTopicManager> NRKeepTopicManager::setSharedManager(std::shared_ptr<NRKeepTopicManager> m) {
  std::lock_guard<std::mutex> g(sharedKeepTopicManagerMutex);
  return std::exchange(sharedKeepTopicManagerSlot(), std::move(m));
}

NRKeepTopicManager::NRKeepTopicManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The observers capture a bare this, so the destructor must remove them under this same address.
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, kNotificationOfKeepTopic, [this](const pf::core::Notification& n) { reply(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allCancelled(); });
}

NRKeepTopicManager::~NRKeepTopicManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (netWorkRequest_) NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
}

void NRKeepTopicManager::keepTopicManagerSetDelegate(const NRKeepTopicDelegateRef& delegate) {
  nr_lists::addWeakOnce(delegateArr_, delegate);
}

void NRKeepTopicManager::keepTopicManagerRemoveDelegate(const NRKeepTopicDelegateRef& delegate) {
  nr_lists::removeWeak(delegateArr_, delegate);
}

template <class F>
void NRKeepTopicManager::reportTo(const NRContextNumberRef& context, F call) {
  if (!context) return;
  // Walks a copy, because a delegate may add or remove delegates from inside its callback.
  const auto delegates = delegateArr_;
  for (const auto& weak : delegates) {
    auto d = weak.lock();
    if (d && d->requestContextValue() == context->value()) call(*d);
  }
}

void NRKeepTopicManager::keepTopicManagerAddOrRemoveWithTopicId(std::uint64_t topicId, const std::string& topicName,
                                                                std::uint8_t oprType,
                                                                const NRContextNumberRef& requestContext) {
  if (netWorkRequest_) NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
  auto request = std::make_shared<NRKeepTopicRequest>();
  request->setTopicName(topicName);
  // An id above the signed range turns negative here, and the cast back in reply() restores it:
  // 2^64-1 travels as -1.
  request->setTopicId(static_cast<std::int64_t>(topicId));
  request->setKeepType(oprType);
  request->setContext(requestContext);
  request->setPriority(500);
  request->setNotificationName(kNotificationOfKeepTopic);
  sent_ = request;
  netWorkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  // Without a handle no reply would be accepted, so the failure is told before this method
  // returns.
  if (!netWorkRequest_) {
    sent_.reset();
    reportTo(requestContext, [](NRKeepTopicManagerDelegate& d) { d.keepTopicManagerOperationFailed(nr_lists::kUnknownFailure); });
  }
}

void NRKeepTopicManager::reply(const pf::core::Notification& n) {
  auto response = n.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = n.object.objectAs<NRBaseResponse>();
  // A response that names another request is ignored; one that names none is taken as the answer
  // to the request in flight.
  if (!netWorkRequest_ || !response || (response->request() && response->request() != sent_)) return;
  const auto request = std::static_pointer_cast<NRKeepTopicRequest>(sent_);
  // Both members are cleared before any delegate is called, so a new request started in a callback
  // is not wiped out afterwards.
  netWorkRequest_.reset();
  sent_.reset();
  const auto context = std::dynamic_pointer_cast<NRContextNumber>(request->context());
  // Letting go of a topic that is not kept (let go by another client of the
  // account): it is let go, as asked.
  const bool alreadySo = request->keepType() == 1 && response->answersNothingToRemove();
  if (!response->isUsable() && !alreadySo) {
    // The first code that is not 0 wins: 0, 3, 7 reports 3.
    const auto code = nr_lists::failureCode({response->commomErrorType(), response->iRet(), response->ret()});
    reportTo(context, [&](NRKeepTopicManagerDelegate& d) { d.keepTopicManagerOperationFailed(code); });
    return;
  }
  const std::string name = request->topicName().value_or("");
  const auto id = static_cast<std::uint64_t>(request->topicId());
  // Keep type 0 keeps, 1 lets go; the kept-topic list follows.
  if (request->keepType() == 0 || request->keepType() == 1) {
    NRSubscribeManager::shareManager()->keptTopicChanged(request->topicId(), name, request->keepType() == 0);
    NRTopicMsgListViewManager::topicKeptChanged(name, request->keepType() == 0);
  }
  reportTo(context, [&](NRKeepTopicManagerDelegate& d) { d.keepTopicManagerOperationSucceed(name, id); });
}

void NRKeepTopicManager::allCancelled() {
  if (!netWorkRequest_) return;
  std::weak_ptr<NRKeepTopicManager> weak = std::static_pointer_cast<NRKeepTopicManager>(shared_from_this());
  pf::core::performOnMainThread([weak, token = netWorkRequest_, sent = sent_] {
    auto self = weak.lock();
    // If request B replaced A before this task ran, the token is A and the handle is B, so B is
    // left alone.
    if (!self || self->netWorkRequest_ != token) return;
    self->netWorkRequest_.reset();
    self->sent_.reset();
    // The captured request still supplies the context after sent_ has been reset.
    const auto context = std::dynamic_pointer_cast<NRContextNumber>(sent->context());
    self->reportTo(context, [](NRKeepTopicManagerDelegate& d) { d.keepTopicManagerOperationFailed(nr_lists::kUnknownFailure); });
  });
}
