/*
 * Fetches the account's group list for a single weakly held delegate and keeps the latest result
 * in memory and in the cache. A refresh replaces both the delegate and any request in flight; the
 * reply comes back as a notification and either fills groupArray_ or reports a failure code. The
 * stored list can be loaded without the network through groupManagerReset(). Instances must come
 * from make(), since observing needs a shared_ptr that already owns the object.
 */
#include "logic/NRGroupManager.h"

#include <mutex>

#include "comments/ListReplySupport.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRUnityCacheManager.h"

namespace {

constexpr std::int32_t kListPriority = 500;

std::mutex sharedGroupManagerMutex;
std::shared_ptr<NRGroupManager>& sharedGroupManagerSlot() {
  static std::shared_ptr<NRGroupManager> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRGroupManager> NRGroupManager::make() {
  auto manager = std::make_shared<NRGroupManager>();
  manager->observe();
  return manager;
}

std::shared_ptr<NRGroupManager> NRGroupManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedGroupManagerMutex);
  auto& slot = sharedGroupManagerSlot();
  // make() runs under the mutex, which is not recursive, so construction and observe() must not
  // call shareManager().
  if (!slot) slot = make();
  return slot;
}

std::shared_ptr<NRGroupManager> NRGroupManager::setSharedManager(std::shared_ptr<NRGroupManager> manager) {
  std::lock_guard<std::mutex> g(sharedGroupManagerMutex);
  auto previous = std::move(sharedGroupManagerSlot());
  sharedGroupManagerSlot() = std::move(manager);
  return previous;
}

NRGroupManager::NRGroupManager() = default;

NRGroupManager::~NRGroupManager() {
  // Removal goes by address, as shared_from_this() no longer works in a destructor.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cancelRequest();
}

void NRGroupManager::observe() {
  auto self = std::static_pointer_cast<NRGroupManager>(shared_from_this());
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(self, kNotificationOfGetGroupList,
                     [this](const pf::core::Notification& n) { groupListNotify(n.object.objectAs<NRBaseResponse>()); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

void NRGroupManager::cancelRequest() {
  if (!request_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(request_);
  request_.reset();
}

void NRGroupManager::groupManagerRefresh(const NRGroupDelegateRef& delegate) {
  // The old request goes first, so its reply cannot reach the new delegate.
  cancelRequest();
  delegate_ = delegate;
  // With a delegate the old list stays readable until the reply; without one it is emptied at
  // once.
  if (!delegate) groupArray_.clear();
  auto request = std::make_shared<NRGetGroupListRequest>();
  request->setPriority(kListPriority);
  request->setNotificationName(std::string(kNotificationOfGetGroupList));
  request_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

void NRGroupManager::groupManagerRemoveDelegate(const NRGroupDelegateRef& delegate) {
  // Only the current delegate can end the request and clear the list; a screen that was already
  // replaced changes nothing.
  if (!delegate || delegate != delegate_.lock()) return;
  cancelRequest();
  delegate_.reset();
  groupArray_.clear();
}

NRGroupInfoArray NRGroupManager::groupManagerGetGroupList() { return groupArray_; }

void NRGroupManager::groupManagerReset() {
  const auto stored = NRUnityCacheManager::shareInstance()->loadAllTimelineMsgGroupInfo();
  // A cache that returns null gives an empty list, replacing whatever was in memory.
  groupArray_ = stored ? *stored : NRGroupInfoArray();
}

void NRGroupManager::groupListNotify(const std::shared_ptr<NRBaseResponse>& response) {
  // Only the reply of this manager's own request in flight.
  if (!request_ || (response && response->request() != request_->request())) return;
  // Cleared before the delegate is told, so a refresh made from its callback keeps its own
  // request.
  request_.reset();
  const auto delegate = delegate_.lock();
  if (!delegate) return;
  if (!response) {
    delegate->groupArrayLoadFail(nr_lists::kUnknownFailure);
    return;
  }
  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    // An error type of 0 with an iRet of 5 reports 5.
    delegate->groupArrayLoadFail(nr_lists::failureCode({response->commomErrorType(), response->iRet()}));
    return;
  }
  if (response->ret() != 0) {
    delegate->groupArrayLoadFail(response->ret());
    return;
  }
  const auto list = std::dynamic_pointer_cast<NRGetGroupListResponse>(response);
  // A reply of another type counts as an empty list.
  groupArray_ = list ? list->groupList() : NRGroupInfoArray();
  delegate->groupArrayLoadSuccess();
  NRUnityCacheManager::shareInstance()->saveTimelineMsgGroupInfo(groupArray_);
}

void NRGroupManager::allRequestsCancelled() {
  if (!request_) return;
  // Told on a later turn: the queue cancels its requests after this
  // notification, and a screen that asks again at once must not be
  // cancelled with them.
  std::weak_ptr<NRGroupManager> weak = std::static_pointer_cast<NRGroupManager>(shared_from_this());
  pf::core::performOnMainThread([weak, token = request_] {
    auto self = weak.lock();
    // A refresh made before this task runs changes request_, so the token no longer matches and
    // the newer request goes on.
    if (!self || self->request_ != token) return;
    self->request_.reset();
    if (auto delegate = self->delegate_.lock()) delegate->groupArrayLoadFail(nr_lists::kUnknownFailure);
  });
}
