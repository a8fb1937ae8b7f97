/*
 * Keeps a paged list for each account that has listeners. The first listener of an account creates
 * its entry and the last one to leave removes it, list included. A page travels from request()
 * through the handler queue to onReply(), which merges it into the entry, moves the cursor and
 * then tells the listeners through the report callbacks. The single request_ handle decides which
 * reply or delayed cancellation still counts, so whatever replaces or resets it makes earlier
 * answers void.
 */
#include "relation/UserListPager.h"

#include <algorithm>
#include <cctype>

#include "comments/ListReplySupport.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "logic/NRPersonalRelationData.h"
#include "pf/core/MainThread.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace nr_relations {

namespace {
constexpr std::int32_t kListPriority = 500;
}

// Each byte goes through unsigned char because std::toupper is undefined for the negative values a
// plain char can hold. "ab12" gives "AB12". The keys of entries_ are made this way, so a lookup
// needs the same form.
std::string upper(const std::string& s) {
  std::string out = s;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// Two absent ids do not count as the same, so accounts without an id are never merged or dropped
// as duplicates.
bool sameIdIgnoringCase(const NROptString& a, const NROptString& b) { return a && b && upper(*a) == upper(*b); }

UserListPager::UserListPager(std::int8_t userType, std::string notificationName, bool keepsTotal, Reports reports)
    : userType_(userType),
      notificationName_(std::move(notificationName)),
      keepsTotal_(keepsTotal),
      reports_(std::move(reports)) {}

UserListPager::~UserListPager() { cancelRequest(); }

// Expects a key already upper-cased. The shared pointer keeps the entry alive for the caller even
// if a listener's callback erases it from the map.
std::shared_ptr<NRPersonalRelationData> UserListPager::entry(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second;
}

UserListPager::Delegates UserListPager::delegatesOf(const std::string& key) const {
  auto e = entry(key);
  return e ? e->getDelegates() : Delegates();
}

bool UserListPager::takeAccountFace(const pf::core::Notification& notification) {
  const auto face = NRAccountFaceOf(notification);
  if (!face) return false;
  bool changed = false;
  for (auto& [key, e] : entries_) {
    for (auto& item : e->mutableListData()) {
      auto account = std::dynamic_pointer_cast<NRDataSimpleAccount>(item);
      // A row is written back only when the helper reports that it took the face; the others stay
      // untouched.
      if (!NRTakeFaceOfAccount(account, *face)) continue;
      item = std::move(account);
      changed = true;
    }
  }
  return changed;
}

void UserListPager::addDelegate(const pf::core::ObjectRef& delegate, const NROptString& accountId) {
  if (!accountId || !delegate) return;
  auto& slot = entries_[upper(*accountId)];
  if (!slot) slot = std::make_shared<NRPersonalRelationData>();
  slot->addDelegate(delegate);
}

// False also covers an unknown account and one that still has listeners. A request in flight is
// not cancelled here: its reply finds no entry and ends without a report.
bool UserListPager::removeDelegate(const pf::core::ObjectRef& delegate, const NROptString& accountId) {
  if (!accountId) return false;
  auto it = entries_.find(upper(*accountId));
  if (it == entries_.end()) return false;
  it->second->removeDelegate(delegate);
  if (it->second->getDelegatesCount() > 0) return false;
  entries_.erase(it);
  return true;
}

void UserListPager::cancelRequest() {
  if (!request_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(request_);
  request_.reset();
}

// The handle is shared by all accounts, so asking for one account also ends a pending request for
// another. No report is made here for the replaced request.
NRRequestHandle UserListPager::request(const NROptString& accountId, bool refresh) {
  cancelRequest();
  std::int32_t page = 1;
  // Without an entry there is no cursor, so the first page is asked for.
  if (!refresh && accountId)
    if (auto e = entry(upper(*accountId))) page = e->currentPage();
  auto request = std::make_shared<NRGetUserListRequest>();
  NROptString hostId;
  if (accountId) hostId = upper(*accountId);
  request->setHostId(hostId);
  request->setUserType(userType_);
  request->setPageNo(page);
  request->setPageSize(kPageSize);
  request->setPriority(kListPriority);
  request->setNotificationName(notificationName_);
  request_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  return request_;
}

// No value means the account has no entry; an empty list means it has one but no accounts in it.
std::optional<NRUserListAccounts> UserListPager::list(const NROptString& accountId) const {
  if (!accountId) return std::nullopt;
  auto e = entry(upper(*accountId));
  if (!e) return std::nullopt;
  NRUserListAccounts accounts;
  for (const auto& item : e->listData())
    if (auto a = std::dynamic_pointer_cast<NRDataSimpleAccount>(item)) accounts.push_back(a);
  return accounts;
}

bool UserListPager::dropMember(const NROptString& accountId, const std::string& member) {
  if (!accountId) return false;
  const std::string key = upper(*accountId);
  auto e = entry(key);
  if (!e) return false;
  auto& list = e->mutableListData();
  const auto before = list.size();
  std::erase_if(list, [&](const pf::core::ObjectRef& item) {
    auto a = std::dynamic_pointer_cast<NRDataSimpleAccount>(item);
    return a && sameIdIgnoringCase(a->accountId(), member);
  });
  // With nothing erased, the total stays as it was and the listeners hear nothing.
  if (list.size() == before) return false;
  // The check for a positive total keeps it from going below zero.
  if (keepsTotal_ && e->total() > 0) e->setTotal(e->total() - 1);
  reports_.loaded(e->getDelegates(), true, e->hasNext() != 0, key);
  return true;
}

void UserListPager::onReply(const std::shared_ptr<NRBaseResponse>& response) {
  // Requests are compared by identity, so a late reply to a replaced request changes nothing.
  if (!request_ || !response || response->request() != request_->request()) return;
  // Cleared before any report, so a listener can ask again from its callback without the finished
  // request being cancelled.
  request_.reset();
  const auto sent = std::dynamic_pointer_cast<NRGetUserListRequest>(response->request());
  const std::string key = sent && sent->hostId() ? upper(*sent->hostId()) : std::string();
  auto e = entry(key);
  if (!e) return;
  // A copy, so listeners that come or go during the callbacks do not disturb this round.
  const auto delegates = e->getDelegates();
  // A failure returns before the entry is changed: list, total and cursor stay, and the same page
  // can be asked for again.
  if (response->commomErrorType() != 0 || response->iRet() != 0 || response->ret() != 0) {
    reports_.failed(delegates, key,
                    nr_lists::failureCode({response->ret(), response->iRet(), response->commomErrorType()}));
    return;
  }
  const auto page = std::dynamic_pointer_cast<NRGetUserListResponse>(response);
  const std::int32_t total = page ? page->total() : 0;
  if (keepsTotal_) e->setTotal(total);
  const bool firstPage = sent->pageNo() == 1;
  // The old rows stay until the first page has arrived; only then does the new list replace them.
  if (firstPage) {
    e->mutableListData().clear();
    e->setCurrentPage(1);
  }
  bool hasNext = false;
  if (page && !page->accountList().empty()) {
    auto& list = e->mutableListData();
    for (const auto& account : page->accountList()) {
      if (!account) continue;
      // An account already listed keeps its place, so pages that overlap add no second row.
      const bool known = std::any_of(list.begin(), list.end(), [&](const pf::core::ObjectRef& item) {
        auto a = std::dynamic_pointer_cast<NRDataSimpleAccount>(item);
        return a && sameIdIgnoringCase(a->accountId(), account->accountId());
      });
      if (!known) list.push_back(account);
    }
    // Uses the cursor before it advances. With a total of 45, page 1 leaves 45 - 20 = 25 and page
    // 2 leaves 5, so more follow; page 3 gives -15 and ends the list. The 64-bit product cannot
    // overflow. An empty page skips this step, leaving the cursor in place and reporting no next
    // page.
    hasNext = static_cast<std::int64_t>(total) - static_cast<std::int64_t>(e->currentPage()) * kPageSize > 0;
    e->setCurrentPage(e->currentPage() + 1);
  }
  e->setHasNext(hasNext ? 1 : 0);
  reports_.loaded(delegates, firstPage, hasNext, key);
}

void UserListPager::onAllCancelled(const std::shared_ptr<pf::core::Object>& owner) {
  if (!request_) return;
  // Told on a later turn: the queue cancels its requests after this
  // notification, and a screen that asks again at once must not be
  // cancelled with them.
  std::weak_ptr<pf::core::Object> weak = owner;
  const auto sent = std::dynamic_pointer_cast<NRGetUserListRequest>(request_->request());
  const std::string key = sent && sent->hostId() ? upper(*sent->hostId()) : std::string();
  // The pager is captured as a plain pointer, so owner must be the object that keeps it alive; the
  // pointer is used only after owner has been locked.
  pf::core::performOnMainThread([this, weak, token = request_, key] {
    auto alive = weak.lock();
    // A different handle means that a newer request, a reply or a cancel came first, and this
    // failure is no longer told.
    if (!alive || request_ != token) return;
    request_.reset();
    if (auto e = entry(key)) reports_.failed(e->getDelegates(), key, nr_lists::kUnknownFailure);
  });
}

}  // namespace nr_relations
