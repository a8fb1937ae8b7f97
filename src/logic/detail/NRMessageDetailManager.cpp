/*
 * Sends the keep, un-keep and delete requests for a message and reports each outcome to one weakly
 * held delegate. Keep and un-keep share one gate and delete has its own: while a gate's request is
 * on its way, a further one is refused with null. A reply or a noticed cancellation opens the gate
 * before the delegate is called. A delete that succeeds, or finds the message already gone, is
 * also announced through the notification center so that lists can drop it.
 */
#include "logic/NRMessageDetailManager.h"

#include <mutex>

#include "DetailReplies.h"
#include "logic/NRMsgDeleteNotification.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedMessageDetailManagerMutex;
// Read and replaced only under the mutex above.
std::shared_ptr<NRMessageDetailManager>& sharedMessageDetailManagerSlot() {
  static std::shared_ptr<NRMessageDetailManager> slot;
  return slot;
}

template <class R>
std::shared_ptr<R> requestOf(const std::shared_ptr<NRBaseResponse>& response) {
  // Null when there is no response or its request is of another type, so callers test the result
  // before using it.
  return response ? std::dynamic_pointer_cast<R>(response->request()) : nullptr;
}

}  // namespace

std::shared_ptr<NRMessageDetailManager> NRMessageDetailManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedMessageDetailManagerMutex);
  auto& slot = sharedMessageDetailManagerSlot();
  // The lock is held throughout create(), so nothing in there may ask for the shared manager
  // again.
  if (!slot) slot = create();
  return slot;
}

std::shared_ptr<NRMessageDetailManager> NRMessageDetailManager::setSharedManager(
    std::shared_ptr<NRMessageDetailManager> manager) {
  std::lock_guard<std::mutex> g(sharedMessageDetailManagerMutex);
  auto previous = std::move(sharedMessageDetailManagerSlot());
  // Null is allowed: the next shareManager() then creates a fresh manager.
  sharedMessageDetailManagerSlot() = std::move(manager);
  return previous;
}

std::shared_ptr<NRMessageDetailManager> NRMessageDetailManager::create() {
  std::shared_ptr<NRMessageDetailManager> manager(new NRMessageDetailManager());
  std::weak_ptr<NRMessageDetailManager> weak = manager;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The manager's address is the key the destructor removes the observers by, while the weak
  // pointer decides whether a callback still has a manager to reach.
  center.addObserver(manager.get(), kNotificationOfDeleteMsg, [weak](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->deleteReply(n.userInfo.objectAs<NRBaseResponse>());
  });
  center.addObserver(manager.get(), kNotificationOfKeepMsg, [weak](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->keepReply(n.userInfo.objectAs<NRBaseResponse>());
  });
  center.addObserver(manager.get(), kAllRequestCancelled, [weak](const pf::core::Notification&) {
    if (auto self = weak.lock()) self->allRequestsCancelled();
  });
  return manager;
}

NRMessageDetailManager::NRMessageDetailManager() = default;

NRMessageDetailManager::~NRMessageDetailManager() { pf::core::NotificationCenter::defaultCenter().removeObserver(this); }

void NRMessageDetailManager::messageDetailManagerSetDelegate(const NRMessageDetailDelegateRef& delegate) {
  // Replies go to whichever delegate is set when they arrive, not to the one set when the request
  // was sent.
  delegate_ = delegate;
}

std::shared_ptr<NRHandlerBase> NRMessageDetailManager::messageDetailManagerKeepMsg(std::int64_t msgId) {
  return sendKeep(msgId, 0);
}

std::shared_ptr<NRHandlerBase> NRMessageDetailManager::messageDetailManagerUnKeepMsg(std::int64_t msgId) {
  return sendKeep(msgId, 1);
}

std::shared_ptr<NRHandlerBase> NRMessageDetailManager::sendKeep(std::int64_t msgId, std::uint8_t keepType) {
  // Null means nothing was sent. The gate ignores the message id: a keep of 5 on its way also
  // refuses an un-keep of 8. A cancelled handler no longer blocks, since it will not answer.
  if (collectRequestContext_ && !collectRequestContext_->isCancelled()) return nullptr;
  auto request = std::make_shared<NRKeepMsgResquest>();
  request->setMessageId(msgId);
  request->setKeepType(keepType);
  request->setPriority(500);
  request->setNotificationName(std::string(kNotificationOfKeepMsg));
  collectRequestContext_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  // Remembered for the cancel path, which has no response to read the id from.
  keepMsgId_ = msgId;
  return collectRequestContext_;
}

std::shared_ptr<NRHandlerBase> NRMessageDetailManager::messageDetailManagerDelete(std::int64_t msgId,
                                                                                   std::uint8_t msgType,
                                                                                   const NROptString& hostId) {
  // Separate from the keep gate, so a delete can go out while a keep is still on its way.
  if (deleteRequestContext_ && !deleteRequestContext_->isCancelled()) return nullptr;
  auto request = std::make_shared<NRDeleteMsgRequest>();
  request->setMsgId(msgId);
  request->setMsgType(msgType);
  request->setHostId(hostId);
  request->setPriority(500);
  request->setNotificationName(std::string(kNotificationOfDeleteMsg));
  deleteRequestContext_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  deleteMsgId_ = msgId;
  return deleteRequestContext_;
}

void NRMessageDetailManager::keepReply(const std::shared_ptr<NRBaseResponse>& response) {
  // Another sender's keep reply, or one this manager no longer waits for.
  if (!collectRequestContext_ || !response || response->request() != collectRequestContext_->request()) return;
  // Opened before the delegate is called, and also when there is none; the delegate can therefore
  // send the next keep from its callback.
  collectRequestContext_.reset();
  const auto request = requestOf<NRKeepMsgResquest>(response);
  const std::int64_t msgId = request ? request->messageId() : 0;
  const auto d = delegate_.lock();
  if (!d) return;
  // Whether the command was reached is settled first, because ret is the command's own answer.
  // After that, a non-zero ret is a failure unless an un-keep (keepType 1) found nothing to
  // remove.
  if (!nr_detail::reachedCommand(response)) d->messageDetailManagerNetWorkError(msgId, nr_detail::systemFailureCode(response));
  // Taking out a message that is not among the favourites (taken out by
  // another client of the account): it is out, as asked.
  else if (response->ret() == 0 || (request && request->keepType() == 1 && response->answersNothingToRemove()))
    d->messageDetailManagerKeepMsgSuccess(msgId);
  else d->messageDetailManagerKeepMsgFail(msgId, response->ret());
}

void NRMessageDetailManager::deleteReply(const std::shared_ptr<NRBaseResponse>& response) {
  if (!deleteRequestContext_ || !response || response->request() != deleteRequestContext_->request()) return;
  deleteRequestContext_.reset();
  const auto request = requestOf<NRDeleteMsgRequest>(response);
  const std::int64_t msgId = request ? request->msgId() : 0;
  // No early return without a delegate, unlike keepReply(): the notifications below concern the
  // lists, whether or not anyone waits here.
  const auto d = delegate_.lock();
  if (!nr_detail::reachedCommand(response)) {
    if (d) d->messageDetailManagerNetWorkError(msgId, nr_detail::systemFailureCode(response));
    return;
  }
  if (response->ret() != 0) {
    if (d) d->messageDetailManagerDeleteFail(msgId, response->ret());
    // Deleted already, from another client: the handler has taken it out of
    // the page caches, and every list that holds it drops it.
    if (response->answersMessageGone()) postMsgGoneNotification(msgId);
    return;
  }
  if (d) d->messageDetailManagerDeleteSuccess(msgId);
  // The request itself travels as the notification's object; deletedMsgIdOf() reads the message id
  // back from it.
  if (request) pf::core::NotificationCenter::defaultCenter().post(kMsgDeleteCommonNotification, pf::core::Value(request));
}

void NRMessageDetailManager::allRequestsCancelled() {
  // A queue posts this just before it cancels its handlers: on the next turn
  // a request of ours that was cancelled will never answer, so its gate
  // opens and the delegate hears why.
  std::shared_ptr<NRHandlerBase> keep, del;
  // Only requests still alive now are looked at again on the next turn; with neither, nothing is
  // scheduled.
  if (collectRequestContext_ && !collectRequestContext_->isCancelled()) keep = collectRequestContext_;
  if (deleteRequestContext_ && !deleteRequestContext_->isCancelled()) del = deleteRequestContext_;
  if (!keep && !del) return;
  std::weak_ptr<NRMessageDetailManager> weak = std::static_pointer_cast<NRMessageDetailManager>(shared_from_this());
  pf::core::performOnMainThread([weak, keep, del] {
    auto self = weak.lock();
    if (!self) return;
    // Both tests are needed: a handler not cancelled will still answer, and a context that has
    // changed was already answered or replaced. As the context still matches, keepMsgId_ belongs
    // to this very request.
    if (keep && keep->isCancelled() && self->collectRequestContext_ == keep) {
      self->collectRequestContext_.reset();
      if (auto d = self->delegate_.lock()) d->messageDetailManagerNetWorkError(self->keepMsgId_, kNRCommonErrorCancelled);
    }
    if (del && del->isCancelled() && self->deleteRequestContext_ == del) {
      self->deleteRequestContext_.reset();
      // The delegate is locked anew, since the keep callback just above may have replaced or
      // released it.
      if (auto d = self->delegate_.lock()) d->messageDetailManagerNetWorkError(self->deleteMsgId_, kNRCommonErrorCancelled);
    }
  });
}
