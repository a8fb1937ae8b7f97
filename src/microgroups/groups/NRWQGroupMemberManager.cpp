/*
 * Keeps a member list for each group that screens have registered for, and loads it page by page.
 * Adding a delegate creates the group's entry, and removing the last one cancels its request and
 * discards the entry. Each group can have one request pending, recorded by group id, and an
 * answer, a refused send or a general cancel must match that record to take effect. Accepted pages
 * are merged into the group's data before its delegates are told. A change of an account's face is
 * applied to the loaded rows of all groups.
 */
#include "microgroups/NRWQGroupMemberManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "../common/WQReplies.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "logic/NRGroupRelationData.h"
#include "pf/core/MainThread.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedWQGroupMemberManagerMutex;
std::shared_ptr<NRWQGroupMemberManager>& sharedWQGroupMemberManagerSlot() {
  static std::shared_ptr<NRWQGroupMemberManager> s;
  return s;
}

// Two missing ids count as equal, one missing id does not match a present one. This form of
// std::equal also compares lengths, so "ab" and "abc" differ while "Ab1" and "aB1" match. The
// casts are needed because tolower is undefined for negative char values.
bool sameIdIgnoringCase(const NROptString& a, const NROptString& b) {
  if (!a || !b) return !a && !b;
  return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::shared_ptr<NRWQGroupMemberManager> NRWQGroupMemberManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedWQGroupMemberManagerMutex);
  if (!sharedWQGroupMemberManagerSlot()) sharedWQGroupMemberManagerSlot() = std::make_shared<NRWQGroupMemberManager>();
  return sharedWQGroupMemberManagerSlot();
}

std::shared_ptr<NRWQGroupMemberManager> NRWQGroupMemberManager::setSharedManager(
    std::shared_ptr<NRWQGroupMemberManager> m) {
  std::lock_guard<std::mutex> g(sharedWQGroupMemberManagerMutex);
  return std::exchange(sharedWQGroupMemberManagerSlot(), std::move(m));
}

void NRWQGroupMemberManager::releaseIntance() { setSharedManager(nullptr); }

// All three callbacks capture a plain this and depend on the destructor to unregister them. The
// result of takeAccountFace is not used here.
NRWQGroupMemberManager::NRWQGroupMemberManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, kNotificationForPeltoGroupGetUserList,
                     [this](const pf::core::Notification& n) { processGetMemberListNotification(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
  // The user's new face: the user's row in each group's members takes it.
  center.addObserver(self, kNotificationForAccountFaceSaved,
                     [this](const pf::core::Notification& n) { takeAccountFace(n); });
}

NRWQGroupMemberManager::~NRWQGroupMemberManager() {
  // Unregistering comes first, so that cancelling the requests below cannot call back into this
  // object.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  for (auto& [id, pending] : requestWQMemberListContext_)
    if (pending.token) NRHandlerQueue::sharedInstance()->cancelRequest(pending.token);
}

// The group's entry is created even for a null delegate, and data already loaded is kept.
void NRWQGroupMemberManager::wqGroupMemberManagerAddDelegate(const NRWQGroupMemberDelegateRef& delegate,
                                                             std::int64_t wqId) {
  auto& group = wqGroupData_[wqId];
  if (!group.data) group.data = std::make_shared<NRGroupRelationData>();
  if (!delegate) return;
  // Removing the same delegate before adding it keeps it in the list once, so it is not called
  // twice per answer. Expired entries are cleared out on the way.
  std::erase_if(group.delegates, [&](const auto& w) { return w.expired() || w.lock() == delegate; });
  group.delegates.push_back(delegate);
}

void NRWQGroupMemberManager::wqGroupMemberManagerRemoveDelegate(const NRWQGroupMemberDelegateRef& delegate,
                                                                std::int64_t wqId) {
  auto it = wqGroupData_.find(wqId);
  if (it == wqGroupData_.end()) return;
  std::erase_if(it->second.delegates, [&](const auto& w) { return w.expired() || w.lock() == delegate; });
  // Other screens may still show this group, so its data and request stay until no live delegate
  // is left.
  if (!it->second.delegates.empty()) return;
  cancelPending(wqId);
  wqGroupData_.erase(it);
}

std::shared_ptr<NRGroupRelationData> NRWQGroupMemberManager::groupData(std::int64_t wqId) const {
  auto it = wqGroupData_.find(wqId);
  return it == wqGroupData_.end() ? nullptr : it->second.data;
}

// Null means the group has no entry; an empty list means it has one without members. The vector is
// new on each call, but the account records in it are shared with the manager.
NRWQMemberList NRWQGroupMemberManager::wqGroupMemberManagerGetMemberList(std::int64_t wqId) {
  auto data = groupData(wqId);
  if (!data) return nullptr;
  auto list = std::make_shared<std::vector<std::shared_ptr<NRDataSimpleAccount>>>();
  for (const auto& item : data->listData())
    if (auto account = std::dynamic_pointer_cast<NRDataSimpleAccount>(item)) list->push_back(account);
  return list;
}

void NRWQGroupMemberManager::wqGroupMemberManagerClearData() {}

// Goes through all loaded groups, since the same account can be a member of several. The return
// value says whether a row changed; delegates are not called from here.
bool NRWQGroupMemberManager::takeAccountFace(const pf::core::Notification& notification) {
  const auto face = NRAccountFaceOf(notification);
  if (!face) return false;
  bool changed = false;
  for (auto& [wqId, group] : wqGroupData_) {
    if (!group.data) continue;
    for (auto& item : group.data->mutableListData()) {
      auto account = std::dynamic_pointer_cast<NRDataSimpleAccount>(item);
      if (!NRTakeFaceOfAccount(account, *face)) continue;
      // The slot is written back only after NRTakeFaceOfAccount has reported a change, so other
      // rows keep their record.
      item = std::move(account);
      changed = true;
    }
  }
  return changed;
}

// Erasing the record is what makes a late answer harmless: processGetMemberListNotification finds
// no match and drops it.
void NRWQGroupMemberManager::cancelPending(std::int64_t wqId) {
  auto it = requestWQMemberListContext_.find(wqId);
  if (it == requestWQMemberListContext_.end()) return;
  if (it->second.token) NRHandlerQueue::sharedInstance()->cancelRequest(it->second.token);
  requestWQMemberListContext_.erase(it);
}

std::shared_ptr<NRHandlerBase> NRWQGroupMemberManager::wqGroupMemberManagerRefresh(std::int64_t wqId,
                                                                                  std::int32_t type) {
  // The old rows stay until page 0 has arrived; they are cleared there, not here.
  return send(wqId, type, 0);
}

std::shared_ptr<NRHandlerBase> NRWQGroupMemberManager::wqGroupMemberManagerGetMore(std::int64_t wqId,
                                                                                  std::int32_t type) {
  auto data = groupData(wqId);
  // currentPage counts the pages merged so far, which with numbering from 0 is also the next page
  // to ask for: after pages 0 and 1 it is 2.
  return send(wqId, type, data ? data->currentPage() : 0);
}

std::shared_ptr<NRHandlerBase> NRWQGroupMemberManager::send(std::int64_t wqId, std::int32_t type, std::int32_t pNo) {
  cancelPending(wqId);
  auto request = std::make_shared<NRGetWQUsrListRequest>();
  request->setWqId(wqId);
  // Only the low eight bits travel, so 257 is sent as 1 and -1 as 255.
  request->setType(static_cast<std::uint8_t>(type & 0xff));
  request->setPNo(pNo);
  request->setPSize(kPageSize);
  request->setPriority(500);
  request->setIsAllowDuplication(true);
  request->setNotificationName(std::string(kNotificationForPeltoGroupGetUserList));
  auto token = NRHandlerQueue::sharedInstance()->addRequest(request);
  // Recorded even when the token is null, because the task below looks for this record to decide
  // whether the failure is still of interest.
  requestWQMemberListContext_[wqId] = Pending{token, request};
  if (!token) {
    std::weak_ptr<NRWQGroupMemberManager> weak = std::static_pointer_cast<NRWQGroupMemberManager>(shared_from_this());
    pf::core::performOnMainThread([weak, request, wqId] {
      auto self = weak.lock();
      if (!self) return;
      auto it = self->requestWQMemberListContext_.find(wqId);
      // A newer request for the same group has replaced the record, so the failure of this one is
      // not reported.
      if (it == self->requestWQMemberListContext_.end() || it->second.sent != request) return;
      self->requestWQMemberListContext_.erase(it);
      self->reportFailure(wqId, kNRCommonErrorServer);
    });
  }
  return token;
}

// Returns owning copies, so a callback may add or remove delegates, or erase the whole group,
// without disturbing the caller's loop.
std::vector<std::shared_ptr<NRWQGroupMemberManagerDelegate>> NRWQGroupMemberManager::delegatesOf(
    std::int64_t wqId) const {
  std::vector<std::shared_ptr<NRWQGroupMemberManagerDelegate>> out;
  auto it = wqGroupData_.find(wqId);
  if (it == wqGroupData_.end()) return out;
  for (const auto& w : it->second.delegates)
    if (auto d = w.lock()) out.push_back(d);
  return out;
}

void NRWQGroupMemberManager::reportFailure(std::int64_t wqId, std::int32_t code) {
  for (const auto& d : delegatesOf(wqId)) d->wqGroupMemberManagerRequestFailedWithErrCode(code);
}

void NRWQGroupMemberManager::processGetMemberListNotification(const pf::core::Notification& n) {
  auto response = nr_wq::responseOf(n);
  // The group id is read from the request inside the response, so without a response there is no
  // telling which group is meant.
  if (!response) return;
  auto request = std::dynamic_pointer_cast<NRGetWQUsrListRequest>(response->request());
  if (!request) return;
  const auto wqId = request->wqId();
  auto pending = requestWQMemberListContext_.find(wqId);
  if (pending == requestWQMemberListContext_.end() || pending->second.sent != request) return;
  // Removed before the delegates run, so one of them can ask for the next page from its callback
  // and keep that new record.
  requestWQMemberListContext_.erase(pending);
  auto data = groupData(wqId);
  if (!data) return;
  auto page = std::dynamic_pointer_cast<NRGetWQUsrListResponse>(response);
  // A failure leaves the rows and the page count alone, so the same page can be requested again.
  if (!page || !response->isUsable()) {
    reportFailure(wqId, nr_wq::failureCode(*response));
    return;
  }
  // The old rows go only now that a usable first page is here.
  if (request->pNo() == 0) {
    data->mutableListData().clear();
    data->setCurrentPage(0);
  }
  auto& list = data->mutableListData();
  for (const auto& account : page->accountList()) {
    if (!account) continue;
    // Skips accounts already listed, which can happen when members shift between pages. With
    // "AB12" in the list, a page holding "ab12" and "cd34" adds just "cd34". Rows added in this
    // loop are compared too, so repeats within one page are caught.
    const bool listed = std::any_of(list.begin(), list.end(), [&](const pf::core::ObjectRef& item) {
      auto shown = std::dynamic_pointer_cast<NRDataSimpleAccount>(item);
      return shown && sameIdIgnoringCase(shown->accountId(), account->accountId());
    });
    if (!listed) list.push_back(account);
  }
  data->setHasNext(static_cast<std::int8_t>(page->hasNext()));
  // Page 0 was reset above and so ends at 1, page 1 at 2. The step is one per page, however many
  // of its rows were duplicates.
  data->setCurrentPage(data->currentPage() + 1);
  const auto hasNext = static_cast<std::int8_t>(page->hasNext());
  const auto total = page->total();
  for (const auto& d : delegatesOf(wqId)) {
    if (request->pNo() == 0)
      d->wqGroupMemberManagerDidRefresh(hasNext, total);
    else
      d->wqGroupMemberManagerDidGetMore(hasNext, total);
  }
}

void NRWQGroupMemberManager::allRequestsCancelled() {
  if (requestWQMemberListContext_.empty()) return;
  std::weak_ptr<NRWQGroupMemberManager> weak = std::static_pointer_cast<NRWQGroupMemberManager>(shared_from_this());
  // Notes which request each group had when the cancel came. Requests sent before the task runs
  // are different objects and are left alone.
  std::map<std::int64_t, std::shared_ptr<NRBaseRequest>> sent;
  for (const auto& [id, p] : requestWQMemberListContext_) sent[id] = p.sent;
  pf::core::performOnMainThread([weak, sent] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& [wqId, request] : sent) {
      // Looked up afresh for each group, because the delegate callback of an earlier group may
      // have changed the map.
      auto it = self->requestWQMemberListContext_.find(wqId);
      if (it == self->requestWQMemberListContext_.end() || it->second.sent != request) continue;
      self->requestWQMemberListContext_.erase(it);
      self->reportFailure(wqId, kNRCommonErrorCancelled);
    }
  });
}
