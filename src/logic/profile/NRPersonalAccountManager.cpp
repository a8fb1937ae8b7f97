/*
 * Fetches one account record at a time and passes the outcome to the delegates registered for that
 * account. A refresh queues a request and keeps its handler in request_; the reply comes back as a
 * notification, is matched against that handler, and goes to the delegates found in accountIds_
 * under the key made by getKey(). A newer refresh replaces the one under way, whichever account
 * that was for. Replies are heard only once observe() has run, so instances should come from
 * make() or shareInstance().
 */
#include "logic/NRPersonalAccountManager.h"

#include <mutex>

#include "comments/ListReplySupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRPersonalRelationData.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "relation/UserListPager.h"

namespace {

constexpr std::int32_t kAccountPriority = 500;

std::mutex sharedPersonalAccountManagerMutex;
std::shared_ptr<NRPersonalAccountManager>& sharedPersonalAccountManagerSlot() {
  static std::shared_ptr<NRPersonalAccountManager> slot;
  return slot;
}

// A null entry calls nothing, and delegates that do not implement NRAccountManagerReportDeleage
// are skipped by the cast.
template <class F>
void eachDelegate(const std::shared_ptr<NRPersonalRelationData>& entry, F f) {
  if (!entry) return;
  for (const auto& d : entry->getDelegates())
    if (auto delegate = std::dynamic_pointer_cast<NRAccountManagerReportDeleage>(d)) f(*delegate);
}

// Derives the accountIds_ key from the request itself, since the manager keeps no separate note of
// which account it asked for. A request of another type or without an id gives an empty string.
std::string requestedKeyInPersonalAccountManager(const std::shared_ptr<NRBaseRequest>& request) {
  const auto sent = std::dynamic_pointer_cast<NRGetAccountRequest>(request);
  return sent && sent->accountId() ? NRPersonalAccountManager::getKey(*sent->accountId()) : std::string();
}

}  // namespace

// observe() uses shared_from_this(), which works only once a shared_ptr owns the object, so
// registration happens here and not in the constructor.
std::shared_ptr<NRPersonalAccountManager> NRPersonalAccountManager::make() {
  auto manager = std::make_shared<NRPersonalAccountManager>();
  manager->observe();
  return manager;
}

std::shared_ptr<NRPersonalAccountManager> NRPersonalAccountManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedPersonalAccountManagerMutex);
  auto& slot = sharedPersonalAccountManagerSlot();
  if (!slot) slot = make();
  return slot;
}

// A null manager empties the slot, and the next shareInstance() then builds a new one. The old
// instance is handed back, so its destructor does not run while the mutex is held.
std::shared_ptr<NRPersonalAccountManager> NRPersonalAccountManager::setSharedManager(
    std::shared_ptr<NRPersonalAccountManager> manager) {
  std::lock_guard<std::mutex> g(sharedPersonalAccountManagerMutex);
  auto previous = std::move(sharedPersonalAccountManagerSlot());
  sharedPersonalAccountManagerSlot() = std::move(manager);
  return previous;
}

NRPersonalAccountManager::NRPersonalAccountManager() = default;

NRPersonalAccountManager::~NRPersonalAccountManager() {
  // The callbacks registered in observe() capture a bare this and must not outlive the object.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cancelRequest();
}

std::string NRPersonalAccountManager::getKey(const std::string& accountId) { return nr_relations::upper(accountId); }

void NRPersonalAccountManager::observe() {
  auto self = std::static_pointer_cast<NRPersonalAccountManager>(shared_from_this());
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(self, kNotificationOfGetAccountOnPerson, [this](const pf::core::Notification& n) {
    processAccountNotification(n.object.objectAs<NRBaseResponse>());
  });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

void NRPersonalAccountManager::accountManagerAddDelegate(const pf::core::ObjectRef& delegate,
                                                         const NROptString& accountId) {
  if (!accountId || !delegate) return;
  auto& entry = accountIds_[getKey(*accountId)];
  if (!entry) entry = std::make_shared<NRPersonalRelationData>();
  entry->addDelegate(delegate);
}

void NRPersonalAccountManager::accountManagerRemoveDelegate(const pf::core::ObjectRef& delegate,
                                                            const NROptString& accountId) {
  if (!accountId) return;
  auto it = accountIds_.find(getKey(*accountId));
  if (it == accountIds_.end()) return;
  it->second->removeDelegate(delegate);
  // Dropping the last delegate does not cancel a request under way; its reply then finds no entry
  // and is ignored.
  if (it->second->getDelegatesCount() == 0) accountIds_.erase(it);
}

void NRPersonalAccountManager::cancelRequest() {
  if (!request_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(request_);
  request_.reset();
}

void NRPersonalAccountManager::accountManagerRefreshAccount(const NROptString& accountId) {
  auto request = std::make_shared<NRGetAccountRequest>();
  const auto current = NRConfig::unOfCurrentUser();
  if (nr_relations::sameIdIgnoringCase(accountId, current)) request->setNeedErrorDeal(false);
  request->setAccountId(accountId);
  request->setPriority(kAccountPriority);
  request->setNotificationName(std::string(kNotificationOfGetAccountOnPerson));
  // There is room for one handler only. If A is refreshed and then B, a late reply to A no longer
  // matches request_ and its delegates are not called.
  cancelRequest();
  request_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

void NRPersonalAccountManager::reportFailure(const std::string& key, std::int32_t code) {
  auto it = accountIds_.find(key);
  if (it == accountIds_.end()) return;
  eachDelegate(it->second, [&](auto& d) { d.accountManagerDidFailedGetAccount(nullptr, key, code); });
}

void NRPersonalAccountManager::processAccountNotification(const std::shared_ptr<NRBaseResponse>& response) {
  // Replies to other requests can arrive under the same notification name, so the request object
  // itself is compared, not the account id.
  if (!request_ || !response || response->request() != request_->request()) return;
  // Cleared before any delegate runs, so that a delegate can start a new refresh from its callback
  // without this method wiping the new handler.
  request_.reset();
  const std::string key = requestedKeyInPersonalAccountManager(response->request());
  auto it = accountIds_.find(key);
  if (it == accountIds_.end()) return;
  // One non-zero code out of the three is enough to fail the reply, and its record is then not
  // looked at.
  if (response->commomErrorType() != 0 || response->iRet() != 0 || response->ret() != 0) {
    reportFailure(key, nr_lists::failureCode({response->ret(), response->iRet(), response->commomErrorType()}));
    return;
  }
  const auto reply = std::dynamic_pointer_cast<NRGetAccountResponse>(response);
  const auto account = reply ? reply->account() : nullptr;
  if (!account) {
    reportFailure(key, nr_lists::kUnknownFailure);
    return;
  }
  // A record of another account than the one asked for is not an answer.
  if (getKey(account->accountId().value_or("")) != key) {
    reportFailure(key, nr_lists::kUnknownFailure);
    return;
  }
  eachDelegate(it->second, [&](auto& d) { d.accountManagerDidGetAccount(account, key); });
}

void NRPersonalAccountManager::allRequestsCancelled() {
  if (!request_) return;
  std::weak_ptr<NRPersonalAccountManager> weak = std::static_pointer_cast<NRPersonalAccountManager>(shared_from_this());
  // The handler and key are captured now but checked later on the main thread. If a new refresh
  // has replaced request_ by then, the token differs and the task does nothing. The weak pointer
  // keeps a waiting task from prolonging the manager's life.
  pf::core::performOnMainThread([weak, token = request_, key = requestedKeyInPersonalAccountManager(request_->request())] {
    auto self = weak.lock();
    if (!self || self->request_ != token) return;
    self->request_.reset();
    self->reportFailure(key, nr_lists::kUnknownFailure);
  });
}
