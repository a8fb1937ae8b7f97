/*
 * Keeps paged user lists per account and tells listen list delegates when a page arrives or fails.
 * Nearly all work is passed to a UserListPager, which stores the lists and delegates, while this
 * class subscribes to the notifications that feed it: page replies, the cancelling of requests and
 * saved account faces. The follow manager also calls in, through followingEnded(), when an
 * unfollow has succeeded. Instances come from make() or shareInstance(), because the constructor
 * does not subscribe.
 */
#include "logic/NRPersonalListenUserListManager.h"

#include <mutex>

#include "foundation/AccountFace.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHandlerQueue.h"
#include "relation/UserListPager.h"

namespace {

// Held while the shared manager is created or replaced; being a plain mutex, it must not be taken
// again from within make().
std::mutex sharedPersonalListenUserListManagerMutex;
std::shared_ptr<NRPersonalListenUserListManager>& sharedPersonalListenUserListManagerSlot() {
  static std::shared_ptr<NRPersonalListenUserListManager> slot;
  return slot;
}

// Delegates that do not implement the listen list interface are skipped, so a mixed set of objects
// can be passed.
template <class F>
void eachDelegateInPersonalListenUserListManager(const nr_relations::UserListPager::Delegates& delegates, F f) {
  for (const auto& d : delegates)
    if (auto delegate = std::dynamic_pointer_cast<NRListenUserListManagerReportDelegate>(d)) f(*delegate);
}

}  // namespace

// Subscribing needs an owning shared_ptr, so it follows construction as a separate step.
std::shared_ptr<NRPersonalListenUserListManager> NRPersonalListenUserListManager::make() {
  auto manager = std::make_shared<NRPersonalListenUserListManager>();
  manager->observe();
  return manager;
}

std::shared_ptr<NRPersonalListenUserListManager> NRPersonalListenUserListManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedPersonalListenUserListManagerMutex);
  auto& slot = sharedPersonalListenUserListManagerSlot();
  if (!slot) slot = make();
  return slot;
}

// Returns the manager that was shared before, or null if there was none. After a null argument the
// next shareInstance() creates a fresh one.
std::shared_ptr<NRPersonalListenUserListManager> NRPersonalListenUserListManager::setSharedManager(
    std::shared_ptr<NRPersonalListenUserListManager> manager) {
  std::lock_guard<std::mutex> g(sharedPersonalListenUserListManagerMutex);
  auto previous = std::move(sharedPersonalListenUserListManagerSlot());
  sharedPersonalListenUserListManagerSlot() = std::move(manager);
  return previous;
}

NRPersonalListenUserListManager::NRPersonalListenUserListManager() {
  nr_relations::UserListPager::Reports reports;
  reports.failed = [](const auto& delegates, const std::string& id, std::int32_t code) {
    eachDelegateInPersonalListenUserListManager(delegates, [&](auto& d) { d.listenManagerDidFailedLoadListenList(id, code); });
  };
  reports.loaded = [](const auto& delegates, bool firstPage, bool hasNext, const std::string& id) {
    eachDelegateInPersonalListenUserListManager(delegates, [&](auto& d) {
      // The first page replaces what the delegate shows, so it is reported as a refresh; later
      // pages are reported as a load.
      if (firstPage)
        d.listenManagerDidRefreshListenList(hasNext, id);
      else
        d.listenManagerDidLoadListenList(hasNext, id);
    });
  };
  // The name passed here has to match the one observe() subscribes to for onReply().
  pager_ = std::make_unique<nr_relations::UserListPager>(1, kNotificationOfGetListenUsers, true, std::move(reports));
}

NRPersonalListenUserListManager::~NRPersonalListenUserListManager() {
  // The subscribed handlers use a bare this and the pager, so they are removed before the pager is
  // destroyed.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRPersonalListenUserListManager::observe() {
  auto self = std::static_pointer_cast<NRPersonalListenUserListManager>(shared_from_this());
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(self, kNotificationOfGetListenUsers,
                     [this](const pf::core::Notification& n) { pager_->onReply(n.object.objectAs<NRBaseResponse>()); });
  center.addObserver(self, kAllRequestCancelled,
                     [this](const pf::core::Notification&) { pager_->onAllCancelled(shared_from_this()); });
  // The user's new face: the rows of the user in the lists held take it.
  center.addObserver(self, kNotificationForAccountFaceSaved,
                     [this](const pf::core::Notification& n) { pager_->takeAccountFace(n); });
}

const NRRequestHandle& NRPersonalListenUserListManager::requestListenUserListContext() const {
  return pager_->requestInFlight();
}

void NRPersonalListenUserListManager::listenManagerAddDelegate(const pf::core::ObjectRef& delegate,
                                                               const NROptString& accountId) {
  pager_->addDelegate(delegate, accountId);
}

// Unlike the follow manager, this one ignores the pager's result and does not cancel the request
// in flight.
void NRPersonalListenUserListManager::listenManagerRemoveDelegate(const pf::core::ObjectRef& delegate,
                                                                  const NROptString& accountId) {
  pager_->removeDelegate(delegate, accountId);
}

// The flag passed to the pager is the only difference between the two requests: true asks for a
// refresh, false for a further load.
NRRequestHandle NRPersonalListenUserListManager::listenManagerRefreshListenList(const NROptString& accountId) {
  return pager_->request(accountId, true);
}

NRRequestHandle NRPersonalListenUserListManager::listenManagerLoadListenList(const NROptString& accountId) {
  return pager_->request(accountId, false);
}

// Lets a finished unfollow show at once in the list held for the follower, without a new request:
// when A stops following B, the call is followingEnded(A, B).
void NRPersonalListenUserListManager::followingEnded(const NROptString& follower, const std::string& followed) {
  pager_->dropMember(follower, followed);
}

std::optional<NRUserListAccounts> NRPersonalListenUserListManager::listenManagerGetListenList(
    const NROptString& accountId) {
  return pager_->list(accountId);
}
