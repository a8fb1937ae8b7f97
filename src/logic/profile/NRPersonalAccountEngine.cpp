/*
 * Keeps an account's message list, loaded in pages whose kind is set by the flag given at
 * creation, and reports to those delegates that implement the list protocol. requestMsgList
 * replaces the request in flight; the reply comes back under the engine's notification name, fills
 * the cache array, and is announced as a refresh or as further rows. Deleted messages and a
 * changed account face are applied to the same cache. Create engines through initWithFlag, which
 * registers the observers once construction is done.
 */
#include "logic/NRPersonalAccountEngine.h"

#include <algorithm>

#include "comments/ListReplySupport.h"
#include "foundation/AccountFace.h"
#include "foundation/MessageRecords.h"
#include "logic/NRBroadcastListManagerProtocol.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "relation/UserListPager.h"

namespace {

constexpr std::int32_t kListPriority = 500;

struct ListKind {
  std::int8_t msgType;
  std::int8_t contentType;
  std::int32_t pageSize;
};

// By request type: 1 broadcasts, 2 pictures.
const ListKind* listKind(std::int32_t requestType) {
  // Type 2 picks index 1, thus msgType 6, contentType 4 and 30 rows a page. Any other type gives
  // null, and requestMsgList then leaves these fields unset.
  static const ListKind kinds[] = {{1, 0, 10}, {6, 4, 30}};
  return requestType == 1 || requestType == 2 ? &kinds[requestType - 1] : nullptr;
}

template <class F>
void eachDelegate(const std::vector<pf::core::ObjectRef>& delegates, F f) {
  for (const auto& d : delegates)
    if (auto delegate = std::dynamic_pointer_cast<NRBroadcastListManagerReportDelegate>(d)) f(*delegate);
}

// Upper-cased host id of the request, handed to delegates as the account key; empty if the request
// is null, of another type or carries no id.
std::string requestedKey(const std::shared_ptr<NRBaseRequest>& request) {
  const auto sent = std::dynamic_pointer_cast<NRGetMsgListRequest>(request);
  return sent && sent->hostId() ? nr_relations::upper(*sent->hostId()) : std::string();
}

}  // namespace

std::shared_ptr<NRPersonalAccountEngine> NRPersonalAccountEngine::initWithFlag(const pf::core::Value& flag) {
  auto engine = std::make_shared<NRPersonalAccountEngine>(flag);
  // Separate from the constructor because observe calls shared_from_this, which throws until a
  // shared_ptr owns the engine.
  engine->observe();
  return engine;
}

NRPersonalAccountEngine::NRPersonalAccountEngine(const pf::core::Value& flag)
    : NRBaseEngine(flag),
      requestType_(static_cast<std::int32_t>(flag.toInt64())),
      notificationName_(uniqueRequestNotificationName(kNotificationOfGetMsgListForSendtoother)) {}

NRPersonalAccountEngine::~NRPersonalAccountEngine() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cancelRequest();
}

void NRPersonalAccountEngine::observe() {
  auto self = std::static_pointer_cast<NRPersonalAccountEngine>(shared_from_this());
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(self, notificationName_, [this](const pf::core::Notification& n) {
    if (n.name != notificationName_) return;
    processSendtootherNotification(n.object.objectAs<NRBaseResponse>());
  });
  center.addObserver(self, nr_lists::kDeletedMessageNotification,
                     [this](const pf::core::Notification& n) { onDeleteCommonMsgNotification(n.object); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
  // The user's new face: the user's messages in the list (the own page's and
  // the own account's page's) take it.
  center.addObserver(self, kNotificationForAccountFaceSaved,
                     [this](const pf::core::Notification& n) { onAccountFaceSaved(n); });
}

void NRPersonalAccountEngine::onAccountFaceSaved(const pf::core::Notification& notification) {
  // The vector shares its records with the cache, so a face set on them shows up there; items of
  // other types are passed over.
  std::vector<std::shared_ptr<NRDataMsgRecord>> records;
  for (const auto& item : cacheArray())
    if (auto record = std::dynamic_pointer_cast<NRDataMsgRecord>(item)) records.push_back(std::move(record));
  nr_lists::takeAccountFace(notification, records);
}

void NRPersonalAccountEngine::cancelRequest() {
  if (!networkRequest_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(networkRequest_);
  networkRequest_.reset();
}

std::shared_ptr<NRHandlerBase> NRPersonalAccountEngine::broadcastManagerRefreshMsgList(const NROptString& accountId) {
  return requestMsgList(accountId, false, nullptr);
}

std::shared_ptr<NRHandlerBase> NRPersonalAccountEngine::broadcastManagerLoadMsgList(const NROptString& accountId) {
  const auto& list = cacheArray();
  // The last cached record is the point to continue from; with an empty cache the request still
  // asks for more, only without a reference time and id.
  const auto last = list.empty() ? nullptr : std::dynamic_pointer_cast<NRDataMsgRecord>(list.back());
  return requestMsgList(accountId, true, last);
}

std::shared_ptr<NRHandlerBase> NRPersonalAccountEngine::requestMsgList(
    const NROptString& accountId, bool isLoadMore, const std::shared_ptr<NRDataMsgRecord>& lastDataMsgRecord) {
  auto request = std::make_shared<NRGetMsgListRequest>();
  request->setHostId(accountId);
  request->setPriority(kListPriority);
  request->setNotificationName(notificationName_);
  if (isLoadMore) {
    request->setNavigation(1);
    if (lastDataMsgRecord) {
      request->setRefTime(lastDataMsgRecord->time());
      request->setRefMsgId(lastDataMsgRecord->msgId());
    }
  }
  if (const auto* kind = listKind(requestType_)) {
    request->setMsgType(kind->msgType);
    request->setContentType(kind->contentType);
    request->setPageSize(kind->pageSize);
  }
  // Cancels the earlier request, so a refresh and a load-more cannot both write to the cache.
  cancelRequest();
  networkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  return networkRequest_;
}

void NRPersonalAccountEngine::reportFailure(const std::string& accountId, std::int32_t code) {
  eachDelegate(delegates(), [&](auto& d) { d.broadcastManagerDidFailedLoadList(accountId, code); });
}

void NRPersonalAccountEngine::processSendtootherNotification(const std::shared_ptr<NRBaseResponse>& response) {
  // A reply counts only if it carries the very request in flight; one to a cancelled or replaced
  // request ends here.
  if (!networkRequest_ || !response || response->request() != networkRequest_->request()) return;
  networkRequest_.reset();
  const auto listeners = delegates();
  // With nobody listening the page is discarded and the cache stays unchanged, though the request
  // is over.
  if (listeners.empty()) return;
  const std::string key = requestedKey(response->request());
  if (response->commomErrorType() != 0 || response->iRet() != 0 || response->ret() != 0) {
    reportFailure(key, nr_lists::failureCode({response->ret(), response->iRet(), response->commomErrorType()}));
    return;
  }
  const auto sent = std::dynamic_pointer_cast<NRGetMsgListRequest>(response->request());
  // Load-more requests were sent with navigation 1; 0 means a refresh, which clears the cache even
  // if the new page is empty.
  const bool firstPage = !sent || sent->navigation() == 0;
  if (firstPage) mutableCacheArray().clear();
  const auto page = std::dynamic_pointer_cast<NRGetMsgListResponse>(response);
  std::int32_t count = 0;
  bool hasNext = false;
  // For an empty page hasNext stays false whatever the reply says, so delegates are not led to
  // load on.
  if (page && !page->msgRecordList().empty()) {
    for (const auto& record : page->msgRecordList())
      if (record) {
        mutableCacheArray().push_back(record);
        // Counts stored records alone; null entries are left out.
        ++count;
      }
    hasNext = page->hasNext() != 0;
  }
  eachDelegate(listeners, [&](auto& d) {
    if (firstPage)
      d.broadcastManagerDidRefreshMsgList(hasNext, count, key);
    else
      d.broadcastManagerDidLoadMsgList(hasNext, count, key);
  });
}

void NRPersonalAccountEngine::onDeleteCommonMsgNotification(const pf::core::Value& object) {
  const auto id = nr_lists::deletedMessageId(object);
  if (id) {
    auto& list = mutableCacheArray();
    auto it = std::find_if(list.begin(), list.end(), [&](const pf::core::ObjectRef& item) {
      auto record = std::dynamic_pointer_cast<NRDataMsgRecord>(item);
      return record && record->msgId() == *id;
    });
    if (it != list.end()) list.erase(it);
  }
  // Told even if nothing was erased; the count is 0 because no record was loaded.
  eachDelegate(delegates(), [&](auto& d) { d.broadcastManagerDidLoadMsgList(true, 0, std::nullopt); });
}

void NRPersonalAccountEngine::allRequestsCancelled() {
  if (!networkRequest_) return;
  std::weak_ptr<NRPersonalAccountEngine> weak = std::static_pointer_cast<NRPersonalAccountEngine>(shared_from_this());
  // The key is worked out now, and the later turn acts only if the token is still the current one:
  // a request answered, cancelled or replaced by then is not reported as failed.
  pf::core::performOnMainThread([weak, token = networkRequest_, key = requestedKey(networkRequest_->request())] {
    auto self = weak.lock();
    if (!self || self->networkRequest_ != token) return;
    self->networkRequest_.reset();
    self->reportFailure(key, nr_lists::kUnknownFailure);
  });
}
