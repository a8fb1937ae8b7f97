/*
 * Holds one message list per topic name and request context in a process-wide registry and keeps
 * it current from server pages and local events. getMsgList records each accepted request in
 * pending_, and topicListNotify finds the answer's entry there, updates dataSource_, refData_ and
 * hasMore_, then tells the delegates of that request's context. Posts, deletions and saved account
 * faces change the list without a request. The registry mutex covers only the map, not the lists
 * in it.
 */
#include "logic/NRTopicMsgListViewManager.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

#include "comments/ListReplySupport.h"
#include "foundation/AccountFace.h"
#include "foundation/MessageRecords.h"
#include "logic/NRTimeLineMessageEngine.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

constexpr std::int32_t kListPriority = 500;
// The topic is named by its name alone.
constexpr std::int64_t kNoTopicId = std::numeric_limits<std::int64_t>::max();

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<NRTopicMsgListViewManager>, std::less<>> managers;
};

Registry& registry() {
  // Never deleted, so the lists in it do not run their destructors, which use the notification
  // center and the request queue, during static destruction.
  static Registry* instance = new Registry();  // lives for the whole process
  return *instance;
}

// An absent context counts as 0 and therefore shares its list with an explicit 0.
std::int64_t valueOf(const NRContextNumberRef& context) { return context ? context->value() : 0; }

}  // namespace

// Context 3 and topic "cats" give "3cats", while context 4 has its own list under "4cats".
std::string NRTopicMsgListViewManager::keyFor(const NROptString& topicName, const NRContextNumberRef& requestContext) {
  return std::to_string(valueOf(requestContext)) + topicName.value_or(std::string());
}

std::shared_ptr<NRTopicMsgListViewManager> NRTopicMsgListViewManager::shareManagerWithTopicName(
    const NROptString& topicName, const NRContextNumberRef& requestContext) {
  const std::string key = keyFor(topicName, requestContext);
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.mutex);
  auto& slot = r.managers[key];
  if (!slot) {
    slot = std::make_shared<NRTopicMsgListViewManager>(topicName, valueOf(requestContext));
    // Only possible once make_shared has returned, as observe calls shared_from_this. Still under
    // the lock, so no other caller gets a list that is not observing yet.
    slot->observe();
  }
  return slot;
}

std::size_t NRTopicMsgListViewManager::registeredManagerCount() {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.mutex);
  return r.managers.size();
}

void NRTopicMsgListViewManager::removeAllManagers() {
  // Declared outside the locked block, so the lists are destroyed after the mutex is free. Their
  // destructors cancel requests, and anything that reaches back into the registry from there would
  // otherwise deadlock.
  std::map<std::string, std::shared_ptr<NRTopicMsgListViewManager>, std::less<>> leaving;
  {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    leaving.swap(r.managers);
  }
}

// Reaches the topic's lists in all contexts, because the kept state belongs to the topic and not
// to a screen.
void NRTopicMsgListViewManager::topicKeptChanged(const std::string& topicName, bool kept) {
  std::vector<std::shared_ptr<NRTopicMsgListViewManager>> lists;
  {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    for (const auto& [key, list] : r.managers)
      if (list && list->topicName_.value_or(std::string()) == topicName) lists.push_back(list);
  }
  for (const auto& list : lists) list->isTopicKept_ = kept;
}

NRTopicMsgListViewManager::NRTopicMsgListViewManager(NROptString topicName, std::int64_t contextValue)
    : topicName_(std::move(topicName)), contextValue_(contextValue) {}

NRTopicMsgListViewManager::~NRTopicMsgListViewManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cancelAll();
}

void NRTopicMsgListViewManager::observe() {
  auto self = std::static_pointer_cast<NRTopicMsgListViewManager>(shared_from_this());
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // Every list listens to the same names, so each handler must work out for itself whether an
  // event concerns it.
  center.addObserver(self, kNotificationOfGetHotTopicMsgList,
                     [this](const pf::core::Notification& n) { topicListNotify(n.object.objectAs<NRBaseResponse>()); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
  center.addObserver(self, nr_lists::kDeletedMessageNotification,
                     [this](const pf::core::Notification& n) { messageDeleted(n.object); });
  center.addObserver(self, kNotificationForAddForgedMsg,
                     [this](const pf::core::Notification& n) { messageSent(n.object); });
  center.addObserver(self, kNotificationForAccountFaceSaved,
                     [this](const pf::core::Notification& n) { nr_lists::takeAccountFace(n, dataSource_); });
}

void NRTopicMsgListViewManager::addDelegate(const NRTopicMsgListDelegateRef& delegate) {
  nr_lists::addWeakOnce(delegates_, delegate);
}

void NRTopicMsgListViewManager::removeDelegate(const NRTopicMsgListDelegateRef& delegate) {
  nr_lists::removeWeak(delegates_, delegate);
}

std::vector<NRTopicMsgListDelegateRef> NRTopicMsgListViewManager::delegates() const {
  return nr_lists::liveEntries(delegates_);
}

// Several requests can be pending; this is the one sent last.
std::shared_ptr<NRHandlerBase> NRTopicMsgListViewManager::netWorkRequest() const {
  return pending_.empty() ? nullptr : pending_.back().token;
}

// Delegates hear nothing about requests ended here. With pending_ empty, a late answer finds no
// entry and topicListNotify ignores it.
void NRTopicMsgListViewManager::cancelAll() {
  auto queue = NRHandlerQueue::sharedInstance();
  for (const auto& p : pending_) queue->cancelRequest(p.token);
  pending_.clear();
}

void NRTopicMsgListViewManager::topicMsgListViewManagerRefreshData(std::int32_t pageSize,
                                                                   const NRContextNumberRef& requestContext) {
  pageSize_ = pageSize;
  // Without this, a next page still on its way would be appended to the refreshed list. The page
  // size stored above also serves the later loads.
  cancelAll();
  getMsgList(0, requestContext);
}

void NRTopicMsgListViewManager::topicMsgListViewManagerGetMoreData(const NRContextNumberRef& requestContext) {
  getMsgList(1, requestContext);
}

// Navigation 0 asks for the first page; any other value continues from refData_.
void NRTopicMsgListViewManager::getMsgList(std::uint8_t navigation, const NRContextNumberRef& requestContext) {
  auto request = std::make_shared<NRGetTopicMsgListRequest>();
  request->setPriority(kListPriority);
  request->setNotificationName(std::string(kNotificationOfGetHotTopicMsgList));
  request->setTopicId(kNoTopicId);
  request->setTopicName(topicName_);
  // A refresh starts a new page sequence; the reference of the pages shown
  // is kept until the first page arrives.
  request->setPageRef(navigation == 0 ? std::nullopt : refData_);
  request->setNavigation(navigation);
  request->setPageSize(pageSize_);
  request->setContext(requestContext);
  auto token = NRHandlerQueue::sharedInstance()->addRequest(request);
  // The entry keeps the request to match the answer by identity, and the context to know which
  // delegates to tell.
  if (token) pending_.push_back(Pending{std::move(token), request, navigation, requestContext});
}

// Picks the live delegates with the same context value; a request sent without a context has no
// receivers. The result is a separate list, so delegates may add or remove themselves while being
// called.
std::vector<NRTopicMsgListDelegateRef> NRTopicMsgListViewManager::receivers(const NRContextNumberRef& context) const {
  std::vector<NRTopicMsgListDelegateRef> out;
  if (!context) return out;
  for (auto& delegate : delegates())
    if (delegate->requestContextValue() == context->value()) out.push_back(std::move(delegate));
  return out;
}

void NRTopicMsgListViewManager::reportFailure(const Pending& pending, std::int32_t code) const {
  for (const auto& delegate : receivers(pending.context)) {
    if (pending.navigation != 0)
      delegate->topicMsgListViewManagerDidLoadDataFailed(code);
    else
      delegate->topicMsgListViewManagerDidRefreshDataFailed(code);
  }
}

void NRTopicMsgListViewManager::topicListNotify(const std::shared_ptr<NRBaseResponse>& response) {
  if (!response) return;
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const Pending& p) { return p.request == response->request(); });
  if (it == pending_.end()) return;  // another list's request
  // Copied because the erase ends the iterator, and erased before any delegate runs, since a
  // delegate may send a new request that changes pending_.
  const Pending done = *it;
  pending_.erase(it);

  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    reportFailure(done, nr_lists::failureCode({response->commomErrorType(), response->iRet()}));
    return;
  }
  const auto page = std::dynamic_pointer_cast<NRGetTopicMsgListResponse>(response);
  // Taken before ret is checked, so an answer that carries a page but reports an error still
  // updates the kept state.
  if (page) isTopicKept_ = page->isTopicKept() != 0;
  if (response->ret() != 0) {
    reportFailure(done, response->ret());
    return;
  }

  // All state is set before the delegates are called, so they read the new list and can ask for
  // the next page at once.
  hasMore_ = page && page->hasNext() != 0;
  refData_ = page ? page->pageRef() : std::nullopt;
  if (page) {
    const auto& records = page->messageRecordList();
    if (done.navigation != 0) {
      dataSource_.insert(dataSource_.end(), records.begin(), records.end());
    } else if (!records.empty()) {
      // An empty first page leaves the list shown in place.
      dataSource_ = records;
    }
  }
  for (const auto& delegate : receivers(done.context)) {
    if (done.navigation != 0)
      delegate->topicMsgListViewManagerDidLoadDataSucceed(hasMore_);
    else
      delegate->topicMsgListViewManagerDidRefreshDataSucceed(hasMore_);
  }
}

void NRTopicMsgListViewManager::allRequestsCancelled() {
  if (pending_.empty()) return;
  // Told on a later turn: the queue cancels its requests after this
  // notification, and a screen that asks again at once must not be
  // cancelled with them.
  std::weak_ptr<NRTopicMsgListViewManager> weak =
      std::static_pointer_cast<NRTopicMsgListViewManager>(shared_from_this());
  // The entries stay in pending_ until the closure runs. If a refresh clears them or an answer
  // arrives first, their tokens are no longer found and no failure is told.
  pf::core::performOnMainThread([weak, ended = pending_] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& p : ended) {
      auto it = std::find_if(self->pending_.begin(), self->pending_.end(),
                             [&](const Pending& q) { return q.token == p.token; });
      if (it == self->pending_.end()) continue;  // superseded meanwhile
      // Removed before reporting, because a delegate may refresh from its callback and so change
      // pending_.
      self->pending_.erase(it);
      self->reportFailure(p, nr_lists::kUnknownFailure);
    }
  });
}

void NRTopicMsgListViewManager::messageSent(const pf::core::Value& object) {
  // The user's own new post about this topic leads the list at once (the
  // server lists it from the next page load on).
  const auto record = object.objectAs<NRDataMsgRecord>();
  if (!record || !topicName_ || topicName_->empty() || !record->content()) return;
  // The name must stand between two number signs: for topic "cats", a text with "#cats#" fits,
  // while "#cats2#" or a plain "cats" does not.
  if (record->content()->find("#" + *topicName_ + "#") == std::string::npos) return;
  // The post may already be in the list from a server page or an earlier notification.
  if (std::any_of(dataSource_.begin(), dataSource_.end(),
                  [&](const auto& shown) { return shown && shown->msgId() == record->msgId(); }))
    return;
  dataSource_.insert(dataSource_.begin(), record);
  // No request stands behind this change, so the list's own context value picks the delegates.
  // They get a refresh success with hasMore_ as it was.
  for (const auto& delegate : delegates())
    if (delegate->requestContextValue() == contextValue_) delegate->topicMsgListViewManagerDidRefreshDataSucceed(hasMore_);
}

// Removes the record quietly; unlike messageSent, it calls no delegate.
void NRTopicMsgListViewManager::messageDeleted(const pf::core::Value& object) {
  const auto msgId = nr_lists::deletedMessageId(object);
  if (!msgId) return;
  std::erase_if(dataSource_, [&](const auto& record) { return record && record->msgId() == *msgId; });
}
