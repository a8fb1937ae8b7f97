/*
 * Keeps paged lists of followed users and sends the follow and unfollow requests of the current
 * account. A UserListPager fetches the pages and keeps the delegates by account id; its replies
 * come back through the notifications that observe() subscribes to. A follow request travels apart
 * from the paging: its handle waits in followRequest_, and the reply is matched against it before
 * delegates are told and the relation lists change. The current account id has to be set before
 * such a result arrives, since delegates are looked up under it. Instances come from make() or
 * shareInstance(), as the constructor alone subscribes to nothing.
 */
#include "logic/NRPersonalFollowUserListManager.h"

#include <mutex>

#include "comments/ListReplySupport.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "logic/NRPersonalListenUserListManager.h"
#include "logic/NRRelationChainManager.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "relation/UserListPager.h"

using nr_relations::upper;

namespace {

constexpr std::int32_t kFollowPriority = 500;

// Guards the slot for both creation and replacement. It is not recursive, so nothing that make()
// runs may call shareInstance() again.
std::mutex sharedPersonalFollowUserListManagerMutex;
std::shared_ptr<NRPersonalFollowUserListManager>& sharedPersonalFollowUserListManagerSlot() {
  static std::shared_ptr<NRPersonalFollowUserListManager> slot;
  return slot;
}

// Calls f on the delegates that implement the follow list interface; the others fail the cast and
// are passed over. The cast pointer also keeps the delegate alive during its call.
template <class F>
void eachFollowListDelegate(const nr_relations::UserListPager::Delegates& delegates, F f) {
  for (const auto& d : delegates)
    if (auto delegate = std::dynamic_pointer_cast<NRFollowUserListManagerReportDelegate>(d)) f(*delegate);
}

}  // namespace

// observe() needs shared_from_this(), which throws std::bad_weak_ptr inside a constructor, so the
// object gets its shared_ptr owner first and subscribes afterwards.
std::shared_ptr<NRPersonalFollowUserListManager> NRPersonalFollowUserListManager::make() {
  auto manager = std::make_shared<NRPersonalFollowUserListManager>();
  manager->observe();
  return manager;
}

std::shared_ptr<NRPersonalFollowUserListManager> NRPersonalFollowUserListManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedPersonalFollowUserListManagerMutex);
  auto& slot = sharedPersonalFollowUserListManagerSlot();
  if (!slot) slot = make();
  return slot;
}

// Passing null empties the slot, and the next shareInstance() builds a new manager. The old one is
// handed back to the caller, so its destructor does not run while the mutex is held.
std::shared_ptr<NRPersonalFollowUserListManager> NRPersonalFollowUserListManager::setSharedManager(
    std::shared_ptr<NRPersonalFollowUserListManager> manager) {
  std::lock_guard<std::mutex> g(sharedPersonalFollowUserListManagerMutex);
  auto previous = std::move(sharedPersonalFollowUserListManagerSlot());
  sharedPersonalFollowUserListManagerSlot() = std::move(manager);
  return previous;
}

NRPersonalFollowUserListManager::NRPersonalFollowUserListManager() {
  // These callbacks turn the pager's outcomes into delegate calls. They capture nothing of the
  // manager and work only on the delegates passed in.
  nr_relations::UserListPager::Reports reports;
  reports.failed = [](const auto& delegates, const std::string& id, std::int32_t code) {
    eachFollowListDelegate(delegates, [&](auto& d) { d.followManagerDidFailedGetList(id, code); });
  };
  reports.loaded = [](const auto& delegates, bool firstPage, bool hasNext, const std::string& id) {
    eachFollowListDelegate(delegates, [&](auto& d) {
      if (firstPage)
        d.followManagerDidRefreshFollowList(hasNext, id);
      else
        d.followManagerDidLoadFollowList(hasNext, id);
    });
  };
  // The pager is given the same notification name that observe() subscribes to for onReply(); the
  // two have to stay equal.
  pager_ = std::make_unique<nr_relations::UserListPager>(0, kNotificationOfGetFollowUsers, false, std::move(reports));
}

NRPersonalFollowUserListManager::~NRPersonalFollowUserListManager() {
  // The handlers capture a bare this, so they are unregistered before the members go. The raw
  // address is used because shared_from_this() no longer works in a destructor.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cancelFollowRequest();
}

void NRPersonalFollowUserListManager::observe() {
  auto self = std::static_pointer_cast<NRPersonalFollowUserListManager>(shared_from_this());
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(self, kNotificationOfGetFollowUsers,
                     [this](const pf::core::Notification& n) { pager_->onReply(n.object.objectAs<NRBaseResponse>()); });
  center.addObserver(self, kNotificationOfFollowUser, [this](const pf::core::Notification& n) {
    processFollowUserNotification(n.object.objectAs<NRBaseResponse>());
  });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
  // The user's new face: the rows of the user in the lists held take it.
  center.addObserver(self, kNotificationForAccountFaceSaved,
                     [this](const pf::core::Notification& n) { pager_->takeAccountFace(n); });
}

const NRRequestHandle& NRPersonalFollowUserListManager::requestFollowUserListContext() const {
  return pager_->requestInFlight();
}

// The id is kept in upper case so that it compares equal to the upper-cased target of a follow
// request. Without a value the id is cleared, and follow results then reach no delegate.
void NRPersonalFollowUserListManager::followManagerSetCurrentAccountId(const NROptString& accountId) {
  currentUserAccountId_ = accountId ? NROptString(upper(*accountId)) : std::nullopt;
}

void NRPersonalFollowUserListManager::followManagerAddDelegate(const pf::core::ObjectRef& delegate,
                                                               const NROptString& accountId) {
  pager_->addDelegate(delegate, accountId);
}

void NRPersonalFollowUserListManager::followManagerRemoveDelegate(const pf::core::ObjectRef& delegate,
                                                                  const NROptString& accountId) {
  // Only a true result from the pager cancels the list request and the follow request; otherwise
  // both keep running.
  if (!pager_->removeDelegate(delegate, accountId)) return;
  pager_->cancelRequest();
  cancelFollowRequest();
}

NRRequestHandle NRPersonalFollowUserListManager::followManagerRefreshFollowList(const NROptString& accountId) {
  return pager_->request(accountId, true);
}

NRRequestHandle NRPersonalFollowUserListManager::followManagerLoadFollowList(const NROptString& accountId) {
  return pager_->request(accountId, false);
}

std::optional<NRUserListAccounts> NRPersonalFollowUserListManager::followManagerGetFollowList(
    const NROptString& accountId) {
  return pager_->list(accountId);
}

// Dropping the handle also makes a late reply fail the match in processFollowUserNotification(),
// so a cancelled request is not reported.
void NRPersonalFollowUserListManager::cancelFollowRequest() {
  if (!followRequest_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(followRequest_);
  followRequest_.reset();
}

NRRequestHandle NRPersonalFollowUserListManager::followManagerRequestFollowUser(
    std::int32_t followType, const std::shared_ptr<NRDataSimpleAccount>& account) {
  // A null account returns before the cancel below, so a follow request already in flight is left
  // alone.
  if (!account) return nullptr;
  auto request = std::make_shared<NRFollowUserRequest>();
  request->setFollowType(static_cast<std::int8_t>(followType));
  NROptString accountId;
  if (account->accountId()) accountId = upper(*account->accountId());
  request->setAccountId(accountId);
  // The account travels with the request as its context, so the reply handler can update the
  // relation lists without looking it up.
  request->setContext(account);
  request->setPriority(kFollowPriority);
  request->setNotificationName(std::string(kNotificationOfFollowUser));
  // One follow request is tracked at a time: a new one cancels the previous, whose delegates get
  // no report from here.
  cancelFollowRequest();
  followRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  return followRequest_;
}

// A failure of 0 means success, so callers must pass a nonzero code for an error. Success calls
// both overloads with the target; only the longer one carries the type that tells a follow from an
// unfollow. A failure passes key and the code, and type is not used.
void NRPersonalFollowUserListManager::reportFollow(const std::string& key, const std::string& target, std::int8_t type,
                                                   std::int32_t failure) {
  const bool success = failure == 0;
  eachFollowListDelegate(pager_->delegatesOf(key), [&](auto& d) {
    if (success) {
      d.followManagerDidFollowUser(target, true);
      d.followManagerDidFollowUser(target, type, true);
    } else {
      d.followManagerFailedFollowUser(key, failure);
    }
  });
}

void NRPersonalFollowUserListManager::processFollowUserNotification(const std::shared_ptr<NRBaseResponse>& response) {
  // The notification name is shared by follow requests in general, so the reply must belong to the
  // request tracked here.
  if (!followRequest_ || !response || response->request() != followRequest_->request()) return;
  // The handle is cleared before delegates are called, so that a new follow request started from a
  // callback is not wiped out afterwards.
  followRequest_.reset();
  const auto sent = std::dynamic_pointer_cast<NRFollowUserRequest>(response->request());
  if (!sent) return;
  // Stopping to follow an account that is not followed (stopped by another
  // client of the account): it is not followed, as asked.
  const bool success = response->isUsable() ||
                       (sent->followType() == kNRFollowTypeUnfollow && response->answersNothingToRemove());
  const std::int32_t failure =
      success ? 0 : nr_lists::failureCode({response->ret(), response->iRet(), response->commomErrorType()});
  const std::string target = upper(sent->accountId().value_or(""));
  const std::string current = currentUserAccountId_ ? upper(*currentUserAccountId_) : std::string();
  // In either case key holds the current account's id. When that is empty no delegate is told, but
  // the relation lists below are still updated.
  const std::string key = target == current ? target : current;
  if (!key.empty()) reportFollow(key, target, sent->followType(), failure);
  if (!success) return;
  const auto account = std::dynamic_pointer_cast<NRDataSimpleAccount>(sent->context());
  auto relations = NRRelationChainManager::shareInstance();
  if (sent->followType() == kNRFollowTypeFollow) {
    // The account joins the fans list here only if it is marked as a follower; the idols list
    // takes it regardless. A null account is ignored by the cachers.
    if (account && account->isFollower()) relations->fansManagerAddFans(account);
    relations->idolsManagerAddIdol(account);
  } else if (sent->followType() == kNRFollowTypeUnfollow) {
    relations->idolsManagerDeleteIdol(account);
    relations->fansManagerDeleteFans(account);
    // The listen manager holds its own list for the current account, so it has to be told
    // separately to drop the target.
    if (!current.empty()) NRPersonalListenUserListManager::shareInstance()->followingEnded(current, target);
  }
}

void NRPersonalFollowUserListManager::allRequestsCancelled() {
  auto self = std::static_pointer_cast<NRPersonalFollowUserListManager>(shared_from_this());
  pager_->onAllCancelled(self);
  if (!followRequest_) return;
  const auto sent = std::dynamic_pointer_cast<NRFollowUserRequest>(followRequest_->request());
  std::weak_ptr<NRPersonalFollowUserListManager> weak = self;
  // The report is handed to the main thread, with a weak pointer so that the waiting call does not
  // prolong the manager's life.
  pf::core::performOnMainThread([weak, token = followRequest_, sent] {
    auto manager = weak.lock();
    // By the time this runs a reply may have cleared the handle or a new follow may have replaced
    // it; the token check leaves both cases alone.
    if (!manager || manager->followRequest_ != token) return;
    manager->followRequest_.reset();
    const std::string target = upper(sent ? sent->accountId().value_or("") : "");
    const std::string current = manager->currentUserAccountId_.value_or("");
    const std::string key = target == current ? target : current;
    if (!key.empty()) manager->reportFollow(key, target, sent ? sent->followType() : 0, nr_lists::kUnknownFailure);
  });
}
