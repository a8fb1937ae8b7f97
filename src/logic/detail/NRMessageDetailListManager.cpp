/*
 * Fetches message records by id, either one message for the delegates registered under it or a
 * list for a single list delegate, and keeps per-message shield flags. Both kinds of fetch share
 * one request context, so starting either drops the one before it. Replies arrive through the
 * notification center and count only if they carry the request of the current context. Receivers
 * are looked up when the reply comes, not when the fetch starts, so a delegate may register in
 * between.
 */
#include "logic/NRMessageDetailListManager.h"

#include <mutex>

#include "DetailReplies.h"
#include "foundation/MessageRecords.h"
#include "logic/NRGetMsgInfoHandler.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedMessageDetailListManagerMutex;
// Built on first use, so no static initialization order matters. Touch the slot only with the
// mutex above held.
std::shared_ptr<NRMessageDetailListManager>& sharedMessageDetailListManagerSlot() {
  static std::shared_ptr<NRMessageDetailListManager> slot;
  return slot;
}

std::string shieldKey(std::int64_t msgId) { return std::to_string(msgId); }

// Why a fetch gave no record: the server's status of the first message it
// answered with (it exists but cannot be shown), else the command's ret,
// else what failed on the way; -10005 when nothing says.
std::int32_t fetchFailureCode(const std::shared_ptr<NRBaseResponse>& response) {
  if (!response) return kNRCommonErrorServer;
  // A status wins over ret: an answer with ret 0 whose first message has status 4 gives 4.
  if (auto info = std::dynamic_pointer_cast<NRGetMsgInfoResponse>(response); info && !info->msgList().empty()) {
    const auto& first = info->msgList().front();
    if (first && first->status() != 0) return first->status();
  }
  if (response->ret() != 0) return response->ret();
  return nr_detail::systemFailureCode(response);
}

bool isUsable(const std::shared_ptr<NRBaseResponse>& response) { return response && response->isUsable(); }

}  // namespace

std::shared_ptr<NRMessageDetailListManager> NRMessageDetailListManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedMessageDetailListManagerMutex);
  auto& slot = sharedMessageDetailListManagerSlot();
  // create() runs with the mutex held, and the mutex is not recursive: nothing reached from
  // create() may call shareInstance() or setSharedInstance().
  if (!slot) slot = create();
  return slot;
}

std::shared_ptr<NRMessageDetailListManager> NRMessageDetailListManager::setSharedInstance(
    std::shared_ptr<NRMessageDetailListManager> manager) {
  std::lock_guard<std::mutex> g(sharedMessageDetailListManagerMutex);
  auto previous = std::move(sharedMessageDetailListManagerSlot());
  sharedMessageDetailListManagerSlot() = std::move(manager);
  // The old manager is handed back, so if the caller drops the last reference its destructor runs
  // after the lock is released. Passing null empties the slot, and the next shareInstance() builds
  // a new manager.
  return previous;
}

std::shared_ptr<NRMessageDetailListManager> NRMessageDetailListManager::create() {
  registerGetMsgInfoHandler();
  std::shared_ptr<NRMessageDetailListManager> manager(new NRMessageDetailListManager());
  // The observers hold only a weak reference, otherwise the center would keep the manager alive
  // and its destructor would never remove them. The raw pointer serves as the key for that
  // removal.
  std::weak_ptr<NRMessageDetailListManager> weak = manager;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(manager.get(), kNotificationOfGetMsgInfo, [weak](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->msgInfoReply(n.userInfo.objectAs<NRBaseResponse>());
  });
  center.addObserver(manager.get(), kNotificationOfGetMsgInfoList, [weak](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->msgInfoListReply(n.userInfo.objectAs<NRBaseResponse>());
  });
  center.addObserver(manager.get(), kAllRequestCancelled, [weak](const pf::core::Notification&) {
    if (auto self = weak.lock()) self->allRequestsCancelled();
  });
  return manager;
}

NRMessageDetailListManager::NRMessageDetailListManager() = default;

NRMessageDetailListManager::~NRMessageDetailListManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<NRMessageDetailRelationData> NRMessageDetailListManager::relationDataFor(std::int64_t msgId) const {
  const auto it = listData_.find(msgId);
  return it == listData_.end() ? nullptr : it->second;
}

// ---- Registrations ------------------------------------------------------------------

void NRMessageDetailListManager::messageDetailManagerAddDelegate(const NRMessageDetailGetMsgInfoDelegateRef& delegate,
                                                                 std::int64_t key) {
  // operator[] leaves a null entry for a new key, which is filled at once; the other methods
  // dereference entries without a null test.
  auto& data = listData_[key];
  if (!data) data = std::make_shared<NRMessageDetailRelationData>();
  data->addDelegate(delegate);
}

void NRMessageDetailListManager::messageDetailManagerRemoveDelegate(
    std::int64_t msgId, const NRMessageDetailGetMsgInfoDelegateRef& delegate) {
  const auto it = listData_.find(msgId);
  if (it == listData_.end()) return;
  it->second->removeDelegate(delegate);
  // The entry lives only as long as it has delegates. Once the last is gone nobody would hear the
  // answer, so a single fetch for this message is cancelled as well.
  if (it->second->getDelegatesCount() != 0) return;
  listData_.erase(it);
  // currentMsgId_ keeps its old value during a list fetch, so fetchIsList_ must be tested too, or
  // removing that message's last delegate would cancel the list.
  if (getMsgInfoRequestContext_ && !fetchIsList_ && currentMsgId_ == msgId) cancelFetch();
}

void NRMessageDetailListManager::messageDetailManagerSetMsgInfoDelegate(
    const NRMessageDetailGetMsgInfoDelegateRef& delegate) {
  delegate_ = delegate;
}

void NRMessageDetailListManager::messageDetailManagerRemoveMsgInfoDelegate(
    const NRMessageDetailGetMsgInfoDelegateRef& delegate) {
  // Clears only its own registration: a delegate that leaves late does not remove the one that
  // took its place.
  if (delegate_.lock() == delegate) delegate_.reset();
}

// ---- Fetches --------------------------------------------------------------------------

void NRMessageDetailListManager::cancelFetch() {
  // The receivers are told nothing. With the context empty, a late reply fails the request test
  // and reportCancelled() finds no match.
  if (getMsgInfoRequestContext_) NRHandlerQueue::sharedInstance()->cancelRequest(getMsgInfoRequestContext_);
  getMsgInfoRequestContext_.reset();
}

void NRMessageDetailListManager::messageDetailManagerGetMsgInfo(std::int64_t msgId) {
  // Only the latest fetch counts: if 7 is on its way and 9 is asked for, a reply for 7 is dropped
  // because its request differs.
  cancelFetch();
  currentMsgId_ = msgId;
  auto request = std::make_shared<NRGetMsgInfoRequest>();
  request->setMsgIdList({msgId});
  request->setPriority(500);
  request->setNotificationName(std::string(kNotificationOfGetMsgInfo));
  request->setNeedErrorDeal(false);
  fetchIsList_ = false;
  getMsgInfoRequestContext_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

void NRMessageDetailListManager::messageDetailManagerGetMsgInfoList(const std::vector<std::int64_t>& msgIds) {
  cancelFetch();
  auto request = std::make_shared<NRGetMsgInfoRequest>();
  request->setMsgIdList(msgIds);
  request->setPriority(500);
  request->setNotificationName(std::string(kNotificationOfGetMsgInfoList));
  request->setNeedErrorDeal(false);
  // Tells the cancel paths whom the fetch belongs to: delegate_ for a list, the delegates of
  // currentMsgId_ otherwise.
  fetchIsList_ = true;
  getMsgInfoRequestContext_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

// Sends nothing, unlike the overload with ids: it returns the records of the last list reply. A
// failed fetch leaves them as they were, while a usable reply without records empties them.
std::vector<std::shared_ptr<NRDataMsgRecord>> NRMessageDetailListManager::messageDetailManagerGetMsgInfoList() {
  return msgInfoList_;
}

std::vector<NRMessageDetailGetMsgInfoDelegateRef> NRMessageDetailListManager::receiversOfCurrent() const {
  auto data = relationDataFor(currentMsgId_);
  // These are strong references in a vector of their own, so a delegate may unregister itself or
  // others during the callbacks without upsetting the loop.
  return data ? data->getDelegates() : std::vector<NRMessageDetailGetMsgInfoDelegateRef>();
}

void NRMessageDetailListManager::msgInfoReply(const std::shared_ptr<NRBaseResponse>& response) {
  if (!getMsgInfoRequestContext_ || !response || response->request() != getMsgInfoRequestContext_->request()) return;
  // Cleared before any callback, so that a receiver can start the next fetch from inside it and
  // that fetch's context is not wiped here.
  getMsgInfoRequestContext_.reset();
  const auto receivers = receiversOfCurrent();
  auto info = std::dynamic_pointer_cast<NRGetMsgInfoResponse>(response);
  // A usable reply without a record still counts as a failure; fetchFailureCode() then finds the
  // reason.
  if (isUsable(response) && info && !info->msgRecordList().empty()) {
    const auto record = info->msgRecordList().front();
    for (const auto& r : receivers) r->messageDetailManagerDidGetMsgRecord(record);
    return;
  }
  const std::int32_t code = fetchFailureCode(response);
  for (const auto& r : receivers) r->messageDetailManagerFailedToGetMsgRecord(code);
}

void NRMessageDetailListManager::msgInfoListReply(const std::shared_ptr<NRBaseResponse>& response) {
  if (!getMsgInfoRequestContext_ || !response || response->request() != getMsgInfoRequestContext_->request()) return;
  getMsgInfoRequestContext_.reset();
  const auto d = delegate_.lock();
  auto info = std::dynamic_pointer_cast<NRGetMsgInfoResponse>(response);
  if (isUsable(response) && info) {
    // The old list goes even when the reply brings no records; that case then falls through to the
    // failure call below.
    msgInfoList_.clear();
    if (!info->msgRecordList().empty()) {
      msgInfoList_.assign(info->msgRecordList().begin(), info->msgRecordList().end());
      if (d) d->messageDetailManagerDidGetMsgInfoList();
      return;
    }
  }
  if (d) d->messageDetailManagerFailedToGetMsgRecord(fetchFailureCode(response));
}

void NRMessageDetailListManager::allRequestsCancelled() {
  // A queue posts this just before it cancels its handlers: look on the next
  // turn whether the fetch was among them.
  if (!getMsgInfoRequestContext_ || getMsgInfoRequestContext_->isCancelled()) return;
  // Holding the handler itself keeps its address from being reused, so the pointer comparison in
  // reportCancelled() cannot match a later fetch.
  auto fetch = getMsgInfoRequestContext_;
  std::weak_ptr<NRMessageDetailListManager> weak =
      std::static_pointer_cast<NRMessageDetailListManager>(shared_from_this());
  pf::core::performOnMainThread([weak, fetch] {
    if (auto self = weak.lock()) self->reportCancelled(fetch);
  });
}

void NRMessageDetailListManager::reportCancelled(const std::shared_ptr<NRHandlerBase>& fetch) {
  // A different context means the fetch was answered or replaced in the meantime; one not
  // cancelled is still waiting for its reply. Neither is reported.
  if (getMsgInfoRequestContext_ != fetch || !fetch->isCancelled()) return;
  getMsgInfoRequestContext_.reset();
  if (fetchIsList_) {
    if (auto d = delegate_.lock()) d->messageDetailManagerFailedToGetMsgRecord(kNRCommonErrorCancelled);
    return;
  }
  for (const auto& r : receiversOfCurrent()) r->messageDetailManagerFailedToGetMsgRecord(kNRCommonErrorCancelled);
}

// ---- Shield state ---------------------------------------------------------------------

void NRMessageDetailListManager::messageDetailManagerSetShieldState(std::int64_t msgId, bool state, std::int32_t) {
  // Only shielded messages have an entry, so a missing key means false. The unnamed last argument
  // plays no part: the state hangs on the message id alone.
  if (state) shieldInfoMap_[shieldKey(msgId)] = true;
  else shieldInfoMap_.erase(shieldKey(msgId));
}

bool NRMessageDetailListManager::messageDetailManagerGetShieldState(std::int64_t msgId, std::int32_t) {
  return shieldInfoMap_.count(shieldKey(msgId)) != 0;
}
