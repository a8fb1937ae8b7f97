#include "logic/NRMsgCmtListManager.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "comments/ListReplySupport.h"
#include "foundation/AccountFace.h"
#include "foundation/MessageRecords.h"
#include "logic/NRMsgDeleteNotification.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

// Comments of a thread ("getMsgsByThread" message type).
constexpr std::uint8_t kThreadComments = 1;
constexpr std::int32_t kListPriorityInMsgCmtListManager = 500;
// The reply of every post, and the post type of a comment.
constexpr const char* kPostReplyNotification = "NotificationOfPostMsg";
constexpr std::uint8_t kCommentPostType = 4;
// A comment sent with 同时转播 goes out as a rebroadcast of the message; its
// words stand among that message's comments too.
constexpr std::uint8_t kRebroadcastPostType = 2;
// The first page asked for after the user's own comment (the detail page's
// refresh size).
constexpr std::int32_t kPageAfterComment = 10;
// The service's answer for a message that no longer exists.
constexpr std::int32_t kMessageGoneRet = 6;

struct Registry {
  std::mutex mutex;
  std::map<std::int64_t, std::shared_ptr<NRMsgCmtListManager>> managers;
};

Registry& registry() {
  static Registry* instance = new Registry();  // lives for the whole process
  return *instance;
}

}  // namespace

std::shared_ptr<NRMsgCmtListManager> NRMsgCmtListManager::shareManagerWithMsgRecord(
    const std::shared_ptr<NRDataMsgRecord>& msgRecord) {
  const std::int64_t key = msgRecord ? msgRecord->msgId() : 0;
  std::shared_ptr<NRMsgCmtListManager> leaving;
  std::shared_ptr<NRMsgCmtListManager> manager;
  {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    auto& slot = r.managers[key];
    // A list whose screens all went without removing themselves (a panel
    // closed under them) holds a record no screen shows any more: a new
    // screen starts a new list with its own record.
    if (slot && !slot->delegates_.empty() && slot->delegates().empty()) leaving = std::move(slot);
    if (!slot) {
      slot = std::make_shared<NRMsgCmtListManager>(key, msgRecord);
      slot->observe();
    }
    manager = slot;
  }
  if (leaving) leaving->cancelRequest();
  manager->noteRecord(msgRecord);
  return manager;
}

std::shared_ptr<NRMsgCmtListManager> NRMsgCmtListManager::existingManagerForMsgId(std::int64_t msgId) {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.mutex);
  auto it = r.managers.find(msgId);
  return it == r.managers.end() ? nullptr : it->second;
}

std::size_t NRMsgCmtListManager::registeredManagerCount() {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.mutex);
  return r.managers.size();
}

void NRMsgCmtListManager::removeAllManagers() {
  std::map<std::int64_t, std::shared_ptr<NRMsgCmtListManager>> leaving;
  {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    leaving.swap(r.managers);
  }
  // The instances go here, outside the lock.
}

NRMsgCmtListManager::NRMsgCmtListManager(std::int64_t key, const std::shared_ptr<NRDataMsgRecord>& msgRecord)
    : key_(NRContextNumber::make(key)) {
  listData_.reserve(30);
  if (msgRecord) listData_.push_back(msgRecord);
}

NRMsgCmtListManager::~NRMsgCmtListManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cancelRequest();
}

void NRMsgCmtListManager::observe() {
  auto self = std::static_pointer_cast<NRMsgCmtListManager>(shared_from_this());
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(self, kNotificationOfMsgCmtList, [this](const pf::core::Notification& n) {
    commentListNotify(n.object.objectAs<NRBaseResponse>());
  });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
  center.addObserver(self, nr_lists::kDeletedMessageNotification,
                     [this](const pf::core::Notification& n) { messageDeleted(n.object); });
  center.addObserver(self, kPostReplyNotification, [this](const pf::core::Notification& n) {
    auto response = n.userInfo.objectAs<NRBaseResponse>();
    postAnswered(response ? response : n.object.objectAs<NRBaseResponse>());
  });
  center.addObserver(self, kNotificationForAccountFaceSaved,
                     [this](const pf::core::Notification& n) { nr_lists::takeAccountFace(n, listData_); });
}

void NRMsgCmtListManager::noteRecord(const std::shared_ptr<NRDataMsgRecord>& record) {
  if (!record) return;
  std::erase_if(records_, [](const auto& held) { return held.expired(); });
  for (const auto& held : records_)
    if (held.lock() == record) return;
  records_.push_back(record);
}

std::shared_ptr<NRDataMsgRecord> NRMsgCmtListManager::threadRecord() const {
  if (listData_.empty() || !listData_.front()) return nullptr;
  const auto& root = listData_.front();
  return root->refMsgRecord() ? root->refMsgRecord() : root;
}

void NRMsgCmtListManager::postAnswered(const std::shared_ptr<NRBaseResponse>& response) {
  if (!response || response->commomErrorType() != 0 || response->iRet() != 0 || response->ret() != 0) return;
  const auto request = std::dynamic_pointer_cast<NRPostMsgRequest>(response->request());
  const auto thread = threadRecord();
  if (!request || !thread) return;
  if (request->postType() != kCommentPostType && request->postType() != kRebroadcastPostType) return;
  if (request->relMsgId() != thread->msgId()) return;
  fetch(true, std::max<std::int32_t>(kPageAfterComment, msgCmtListManagerListCount() - 1));
}

void NRMsgCmtListManager::addDelegate(const NRMsgCmtListDelegateRef& delegate) {
  nr_lists::addWeakOnce(delegates_, delegate);
}

void NRMsgCmtListManager::removeDelegate(const NRMsgCmtListDelegateRef& delegate) {
  nr_lists::removeWeak(delegates_, delegate);
  if (!delegates_.empty()) return;
  std::shared_ptr<NRMsgCmtListManager> leaving;
  {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    auto it = r.managers.find(key_->value());
    if (it != r.managers.end() && it->second.get() == this) {
      leaving = std::move(it->second);
      r.managers.erase(it);
    }
  }
  // The caller still holds this instance; its request goes now, the rest
  // when the caller lets go.
  cancelRequest();
}

std::vector<NRMsgCmtListDelegateRef> NRMsgCmtListManager::delegates() const {
  return nr_lists::liveEntries(delegates_);
}

std::shared_ptr<NRHandlerBase> NRMsgCmtListManager::msgCmtListManagerRefreshData(std::int32_t pageSize) {
  return fetch(true, pageSize);
}

std::shared_ptr<NRHandlerBase> NRMsgCmtListManager::msgCmtListManagerLoadData(std::int32_t pageSize) {
  return fetch(false, pageSize);
}

std::int32_t NRMsgCmtListManager::msgCmtListManagerListCount() const {
  return static_cast<std::int32_t>(listData_.size());
}

NRMsgCmtList NRMsgCmtListManager::msgCmtListManagerGetList() const { return listData_; }

void NRMsgCmtListManager::cancelRequest() {
  if (!request_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(request_);
  request_.reset();
}

std::shared_ptr<NRHandlerBase> NRMsgCmtListManager::fetch(bool refresh, std::int32_t pageSize) {
  cancelRequest();
  if (listData_.empty()) {
    if (messageGone_) tellGoneLater(refresh ? 0 : 1);
    return nullptr;
  }

  const auto& root = listData_.front();
  const auto& reposted = root->refMsgRecord();
  const std::int64_t threadId = reposted ? reposted->msgId() : root->msgId();

  std::uint8_t navigation = 0;
  std::int32_t refTime = 0;
  std::int64_t refMsgId = 0;
  if (!refresh && listData_.size() >= 2) {
    navigation = 1;
    refTime = listData_.back()->time();
    refMsgId = listData_.back()->msgId();
  }

  auto request = std::make_shared<NRGetMsgsByThreadRequest>();
  request->setPriority(kListPriorityInMsgCmtListManager);
  request->setNotificationName(std::string(kNotificationOfMsgCmtList));
  request->setMsgType(kThreadComments);
  request->setMessageId(threadId);
  request->setNavigation(navigation);
  request->setPageSize(pageSize);
  request->setRefTime(refTime);
  request->setRefMsgId(refMsgId);
  request->setNeedRoot(0);
  request->setPageType(root->msgType());
  request->setContext(key_);
  request_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  requestNavigation_ = navigation;
  return request_;
}

void NRMsgCmtListManager::commentListNotify(const std::shared_ptr<NRBaseResponse>& response) {
  if (!response) return;
  const auto request = std::dynamic_pointer_cast<NRGetMsgsByThreadRequest>(response->request());
  const auto context = request ? std::dynamic_pointer_cast<NRContextNumber>(request->context()) : nullptr;
  if (!context || context->value() != key_->value()) return;  // another message's list

  request_.reset();
  const std::uint8_t navigation = request->navigation();
  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    hasMore_ = true;
    reportFailure(navigation, nr_lists::failureCode({response->ret(), response->iRet(), response->commomErrorType()}));
    return;
  }
  if (response->ret() != 0) {
    if (response->answersMessageGone()) {
      // The thread's message no longer exists (deleted by its author,
      // perhaps from another client); the handler has taken it out of the
      // page caches, and every list holding it drops it, this one included.
      auto self = shared_from_this();
      postMsgGoneNotification(request->messageId());
    }
    reportFailure(navigation, response->ret());
    return;
  }

  const auto page = std::dynamic_pointer_cast<NRGetMsgsByThreadResponse>(response);
  hasMore_ = page && page->hasNext() != 0;
  // The thread's total is the message's comment count.
  // Every record of the message that a screen handed in shows it.
  if (page && navigation == 0) {
    if (auto thread = threadRecord()) thread->setForwardTimes(page->tNum());
    for (const auto& held : records_) {
      auto record = held.lock();
      if (!record) continue;
      const auto& thread = record->refMsgRecord() ? record->refMsgRecord() : record;
      thread->setForwardTimes(page->tNum());
    }
  }
  // A list whose message was deleted meanwhile stays empty.
  if (!listData_.empty()) {
    if (navigation == 0) listData_.resize(1);
    if (page) {
      for (const auto& record : page->messageRecordList())
        if (record && record->elementArray()) listData_.push_back(record);
    }
  }
  for (const auto& delegate : delegates()) {
    if (navigation != 0)
      delegate->messageDetailManagerDidLoadReplyList(hasMore_);
    else
      delegate->messageDetailManagerDidRefreshReplyList(hasMore_);
  }
}

void NRMsgCmtListManager::reportFailure(std::uint8_t navigation, std::int32_t code) {
  for (const auto& delegate : delegates()) {
    if (navigation != 0)
      delegate->messageDetailManagerDidFailedLoadReplyList(code);
    else
      delegate->messageDetailManagerDidFailedRefreshReplyList(code);
  }
}

void NRMsgCmtListManager::allRequestsCancelled() {
  if (!request_) return;
  // The queue cancels its requests after this notification: the failure is
  // told on a later turn, so a screen that asks again at once is not
  // cancelled with the rest.
  std::weak_ptr<NRMsgCmtListManager> weak = std::static_pointer_cast<NRMsgCmtListManager>(shared_from_this());
  pf::core::performOnMainThread([weak, token = request_] {
    auto self = weak.lock();
    if (!self || self->request_ != token) return;  // asked again meanwhile
    self->request_.reset();
    self->reportFailure(self->requestNavigation_, nr_lists::kUnknownFailure);
  });
}

void NRMsgCmtListManager::messageDeleted(const pf::core::Value& object) {
  const auto msgId = nr_lists::deletedMessageId(object);
  if (!msgId || listData_.empty()) return;
  if (listData_.front()->msgId() == *msgId) {
    listData_.clear();
    messageGone_ = true;
    return;
  }
  std::erase_if(listData_, [&](const auto& record) { return record && record->msgId() == *msgId; });
}

// The message of this list was deleted: nothing is asked, and a screen that
// asks (its refresh control spinning) hears on a later turn that the message
// is gone, as the service would answer.
void NRMsgCmtListManager::tellGoneLater(std::uint8_t navigation) {
  std::weak_ptr<NRMsgCmtListManager> weak = std::static_pointer_cast<NRMsgCmtListManager>(shared_from_this());
  pf::core::performOnMainThread([weak, navigation] {
    if (auto self = weak.lock()) self->reportFailure(navigation, kMessageGoneRet);
  });
}
