/*
 * Sends the two kinds of count request and hands their answers to whoever asked. Each kind has one
 * Pending slot holding the queue token, the request sent and the askers; send() fills it, and an
 * answer, a refusal by the queue or a general cancel empties it. Answers come back as
 * notifications and are matched to the slot by request identity, so a late answer to a replaced
 * request is dropped. Counts that arrive are cached for later reads.
 */
#include "microgroups/NRWQNewMsgManager.h"

#include <mutex>
#include <utility>

#include "../common/MicroGroupHooks.h"
#include "../common/WQReplies.h"
#include "pf/core/MainThread.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

// Guards the shared slot only; the manager's own members are not locked.
std::mutex sharedWQNewMsgManagerMutex;
// Never destroyed: the unread poll and the new-message poll leave the
// manager's delegates from their own destructors, which may run at exit.
std::shared_ptr<NRWQNewMsgManager>& sharedWQNewMsgManagerSlot() {
  static auto* s = new std::shared_ptr<NRWQNewMsgManager>();
  return *s;
}

}  // namespace

std::shared_ptr<NRWQNewMsgManager> NRWQNewMsgManager::shareInstance() {
  // The lock is held through construction and installMentionSource(), and std::mutex is not
  // recursive, so neither may call back into shareInstance() or setSharedManager().
  std::lock_guard<std::mutex> g(sharedWQNewMsgManagerMutex);
  if (!sharedWQNewMsgManagerSlot()) {
    sharedWQNewMsgManagerSlot() = std::make_shared<NRWQNewMsgManager>();
    nr_wq::installMentionSource(false);
  }
  return sharedWQNewMsgManagerSlot();
}

// Returns the previous manager, so the caller can put it back and it is not destroyed under the
// lock. Passing null makes the next shareInstance() build a new one.
std::shared_ptr<NRWQNewMsgManager> NRWQNewMsgManager::setSharedManager(std::shared_ptr<NRWQNewMsgManager> m) {
  std::lock_guard<std::mutex> g(sharedWQNewMsgManagerMutex);
  return std::exchange(sharedWQNewMsgManagerSlot(), std::move(m));
}

NRWQNewMsgManager::NRWQNewMsgManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  // Capturing a bare `this` relies on the destructor removing the observers registered under the
  // same pointer.
  center.addObserver(self, kNotificationForPeltoGroupGetMsgAmount,
                     [this](const pf::core::Notification& n) { processGetNewMsgAmountNotification(n); });
  center.addObserver(self, kNotificationForPeltoGroupGetMentioned,
                     [this](const pf::core::Notification& n) { processGetNewMentionedNotification(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

NRWQNewMsgManager::~NRWQNewMsgManager() {
  // Observers go first, so that nothing the cancellations below may set off can reach an object
  // being destroyed.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  for (auto* p : {&requestWQNewMentionedContext_, &requestWQNewMsgContext_})
    if (p->token) NRHandlerQueue::sharedInstance()->cancelRequest(p->token);
}

void NRWQNewMsgManager::wqNewMsgManagerSetDelegate(const NRWQNewMsgDelegateRef& delegate) { delegate_ = delegate; }

void NRWQNewMsgManager::wqNewMsgManagerRemoveDelegate(const NRWQNewMsgDelegateRef& delegate) {
  wqNewMsgManagerRemoveDelegate(delegate.get());
}

void NRWQNewMsgManager::wqNewMsgManagerRemoveDelegate(const NRWQNewMsgManagerDelegate* delegate) {
  // An expired delegate is cleared as well: it can no longer be told anything.
  auto current = delegate_.lock();
  if (!current || current.get() == delegate) delegate_.reset();
}

std::int32_t NRWQNewMsgManager::wqNewMsgManagerGetNewMsgOfGroup(std::int64_t wqId) {
  auto it = newMsgAmount_.find(wqId);
  // An unknown group reads as 0 and is not added to the map.
  return it == newMsgAmount_.end() ? 0 : it->second;
}

// Replaces whatever is pending in the slot. If A waits for an answer and B then becomes the
// delegate and asks, the askers become A and B, and the one new answer serves both. If A asks
// again, the identity check keeps it from being listed twice.
std::shared_ptr<NRHandlerBase> NRWQNewMsgManager::send(Pending& pending, const std::shared_ptr<NRBaseRequest>& request) {
  // Whoever still waits for the replaced request hears this one's answer.
  Askers askers = pending.sent ? pending.askers : Askers{};
  if (auto asker = delegate_.lock()) {
    bool known = false;
    for (const auto& a : askers) known = known || a.lock() == asker;
    if (!known) askers.push_back(asker);
  }
  if (pending.token) NRHandlerQueue::sharedInstance()->cancelRequest(pending.token);
  pending.askers = askers;
  request->setPriority(500);
  request->setIsAllowDuplication(true);
  // Set before the request is queued, since the answer handlers recognise their answer by
  // comparing against it.
  pending.sent = request;
  pending.token = NRHandlerQueue::sharedInstance()->addRequest(request);
  // A null token means no answer will come, so the failure is delivered through the main thread
  // instead.
  if (!pending.token) {
    std::weak_ptr<NRWQNewMsgManager> weak = std::static_pointer_cast<NRWQNewMsgManager>(shared_from_this());
    Pending* slot = &pending;
    pf::core::performOnMainThread([weak, request, slot] {
      auto self = weak.lock();
      // The order matters: slot points into the manager and may be read only once the lock has
      // succeeded. If a newer request has taken the slot, it has inherited the askers and will
      // report to them itself.
      if (!self || slot->sent != request) return;
      // Askers are copied and the slot cleared before anyone is called, so an asker may send a new
      // request from its callback without having it wiped.
      const Askers askers = slot->askers;
      *slot = Pending{};
      reportFailure(askers, kNRCommonErrorServer);
    });
  }
  return pending.token;
}

std::shared_ptr<NRHandlerBase> NRWQNewMsgManager::wqNewMsgManagerRequestNewMsgAmount(
    const std::vector<std::int64_t>& wqIds) {
  auto request = std::make_shared<NRGetWQMsgAmountRequest>();
  request->setWqIdList(wqIds);
  request->setNotificationName(std::string(kNotificationForPeltoGroupGetMsgAmount));
  return send(requestWQNewMsgContext_, request);
}

std::shared_ptr<NRHandlerBase> NRWQNewMsgManager::wqNewMsgManagerRequestNewMentioned(const NROptString& accountId) {
  auto request = std::make_shared<NRGetWQCountRequest>();
  request->setHostId(accountId);
  request->setNotificationName(std::string(kNotificationForPeltoGroupGetMentioned));
  return send(requestWQNewMentionedContext_, request);
}

void NRWQNewMsgManager::reportFailure(const Askers& askers, std::int32_t code) {
  for (const auto& a : askers)
    if (auto d = a.lock()) d->wqNewMsgManagerRequestFailedWithErrCode(code);
}

void NRWQNewMsgManager::processGetNewMsgAmountNotification(const pf::core::Notification& n) {
  auto response = nr_wq::responseOf(n);
  auto& pending = requestWQNewMsgContext_;
  // A notification without a response is let through and ends the pending request as a server
  // failure; a response to some other request is ignored.
  if (!pending.sent || (response && response->request() != pending.sent)) return;
  // The cast holds because wqNewMsgManagerRequestNewMsgAmount() is the one place that fills this
  // slot. The request is kept because the ids asked for are needed below.
  const auto request = std::static_pointer_cast<NRGetWQMsgAmountRequest>(pending.sent);
  const Askers askers = pending.askers;
  pending = Pending{};
  auto page = std::dynamic_pointer_cast<NRGetWQMsgAmountResponse>(response);
  if (!response || !page || !response->isUsable()) {
    reportFailure(askers, response ? nr_wq::failureCode(*response) : kNRCommonErrorServer);
    return;
  }
  const auto ids = request->wqIdList();
  const auto amounts = page->wqAmtList();
  // Amounts carry no ids and are paired by position. Ids {7, 9} with amounts {2, 0} store 2 for
  // group 7 and 0 for group 9; amounts {2} alone store nothing and report a failure.
  if (ids.size() != amounts.size()) {
    reportFailure(askers, kNRCommonErrorServer);
    return;
  }
  // Groups outside this request keep the counts they had.
  for (std::size_t i = 0; i < ids.size(); ++i) newMsgAmount_[ids[i]] = amounts[i];
  for (const auto& a : askers)
    if (auto d = a.lock()) d->wqNewMsgManagerDidGetNewMsgAmount();
}

void NRWQNewMsgManager::processGetNewMentionedNotification(const pf::core::Notification& n) {
  auto response = nr_wq::responseOf(n);
  auto& pending = requestWQNewMentionedContext_;
  if (!pending.sent || (response && response->request() != pending.sent)) return;
  const Askers askers = pending.askers;
  // Cleared before the askers are called, for the same reason as in the amount handler.
  pending = Pending{};
  auto page = std::dynamic_pointer_cast<NRGetWQCountResponse>(response);
  if (!response || !page || !response->isUsable()) {
    reportFailure(askers, response ? nr_wq::failureCode(*response) : kNRCommonErrorServer);
    return;
  }
  newMentioned_ = page->newMentionedAmount();
  if (newMentioned_ < 0) {
    reportFailure(askers, kNRCommonErrorServer);
    return;
  }
  for (const auto& a : askers)
    if (auto d = a.lock()) d->wqNewMsgManagerDidGetNewMentioned(newMentioned_);
}

void NRWQNewMsgManager::allRequestsCancelled() {
  std::weak_ptr<NRWQNewMsgManager> weak = std::static_pointer_cast<NRWQNewMsgManager>(shared_from_this());
  for (auto* p : {&requestWQNewMentionedContext_, &requestWQNewMsgContext_}) {
    if (!p->sent) continue;
    // The request is captured by value, so an answer or a newer request that changes the slot
    // before this runs makes it do nothing, and askers are not told twice.
    pf::core::performOnMainThread([weak, p, sent = p->sent] {
      auto self = weak.lock();
      if (!self || p->sent != sent) return;
      const Askers askers = p->askers;
      *p = Pending{};
      reportFailure(askers, kNRCommonErrorCancelled);
    });
  }
}
