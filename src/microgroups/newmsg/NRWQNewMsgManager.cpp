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

std::mutex sharedWQNewMsgManagerMutex;
// Never destroyed: the unread poll and the new-message poll leave the
// manager's delegates from their own destructors, which may run at exit.
std::shared_ptr<NRWQNewMsgManager>& slot() {
  static auto* s = new std::shared_ptr<NRWQNewMsgManager>();
  return *s;
}

}  // namespace

std::shared_ptr<NRWQNewMsgManager> NRWQNewMsgManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedWQNewMsgManagerMutex);
  if (!slot()) {
    slot() = std::make_shared<NRWQNewMsgManager>();
    nr_wq::installMentionSource(false);
  }
  return slot();
}

std::shared_ptr<NRWQNewMsgManager> NRWQNewMsgManager::setSharedManager(std::shared_ptr<NRWQNewMsgManager> m) {
  std::lock_guard<std::mutex> g(sharedWQNewMsgManagerMutex);
  return std::exchange(slot(), std::move(m));
}

NRWQNewMsgManager::NRWQNewMsgManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, kNotificationForPeltoGroupGetMsgAmount,
                     [this](const pf::core::Notification& n) { processGetNewMsgAmountNotification(n); });
  center.addObserver(self, kNotificationForPeltoGroupGetMentioned,
                     [this](const pf::core::Notification& n) { processGetNewMentionedNotification(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

NRWQNewMsgManager::~NRWQNewMsgManager() {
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
  return it == newMsgAmount_.end() ? 0 : it->second;
}

std::shared_ptr<NRHandlerBase> NRWQNewMsgManager::send(Pending& pending, const std::shared_ptr<NRBaseRequest>& request) {
  if (pending.token) NRHandlerQueue::sharedInstance()->cancelRequest(pending.token);
  request->setPriority(500);
  request->setIsAllowDuplication(true);
  pending.sent = request;
  pending.token = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!pending.token) {
    std::weak_ptr<NRWQNewMsgManager> weak = std::static_pointer_cast<NRWQNewMsgManager>(shared_from_this());
    Pending* slot = &pending;
    pf::core::performOnMainThread([weak, request, slot] {
      auto self = weak.lock();
      if (!self || slot->sent != request) return;
      slot->sent.reset();
      self->reportFailure(kNRCommonErrorServer);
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

void NRWQNewMsgManager::reportFailure(std::int32_t code) {
  if (auto d = delegate_.lock()) d->wqNewMsgManagerRequestFailedWithErrCode(code);
}

void NRWQNewMsgManager::processGetNewMsgAmountNotification(const pf::core::Notification& n) {
  auto response = nr_wq::responseOf(n);
  auto& pending = requestWQNewMsgContext_;
  if (!pending.sent || (response && response->request() != pending.sent)) return;
  const auto request = std::static_pointer_cast<NRGetWQMsgAmountRequest>(pending.sent);
  pending = Pending{};
  auto page = std::dynamic_pointer_cast<NRGetWQMsgAmountResponse>(response);
  if (!response || !page || !response->isUsable()) {
    reportFailure(response ? nr_wq::failureCode(*response) : kNRCommonErrorServer);
    return;
  }
  const auto ids = request->wqIdList();
  const auto amounts = page->wqAmtList();
  if (ids.size() != amounts.size()) {
    reportFailure(kNRCommonErrorServer);
    return;
  }
  for (std::size_t i = 0; i < ids.size(); ++i) newMsgAmount_[ids[i]] = amounts[i];
  if (auto d = delegate_.lock()) d->wqNewMsgManagerDidGetNewMsgAmount();
}

void NRWQNewMsgManager::processGetNewMentionedNotification(const pf::core::Notification& n) {
  auto response = nr_wq::responseOf(n);
  auto& pending = requestWQNewMentionedContext_;
  if (!pending.sent || (response && response->request() != pending.sent)) return;
  pending = Pending{};
  auto page = std::dynamic_pointer_cast<NRGetWQCountResponse>(response);
  if (!response || !page || !response->isUsable()) {
    reportFailure(response ? nr_wq::failureCode(*response) : kNRCommonErrorServer);
    return;
  }
  newMentioned_ = page->newMentionedAmount();
  if (newMentioned_ < 0) {
    reportFailure(kNRCommonErrorServer);
    return;
  }
  if (auto d = delegate_.lock()) d->wqNewMsgManagerDidGetNewMentioned(newMentioned_);
}

void NRWQNewMsgManager::allRequestsCancelled() {
  std::weak_ptr<NRWQNewMsgManager> weak = std::static_pointer_cast<NRWQNewMsgManager>(shared_from_this());
  for (auto* p : {&requestWQNewMentionedContext_, &requestWQNewMsgContext_}) {
    if (!p->sent) continue;
    pf::core::performOnMainThread([weak, p, sent = p->sent] {
      auto self = weak.lock();
      if (!self || p->sent != sent) return;
      *p = Pending{};
      self->reportFailure(kNRCommonErrorCancelled);
    });
  }
}
