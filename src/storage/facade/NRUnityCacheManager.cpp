// The cache facade: lifecycle of an account, cache lookups, saves and the
// start-up load.

#include "storage/NRUnityCacheManager.h"

#include <cstdio>

#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Thread.h"
#include "pf/core/Timer.h"
#include "storage/NRPageCacheDirectory.h"
#include "store/StoreFailureLog.h"

using Guard = std::lock_guard<pf::core::RecursiveLock>;

namespace {

constexpr std::uint8_t kGroupPageType = NRPageCacheDirectory::kGroupPageType;
constexpr std::uint8_t kHomePageType = 0;
// Mention pages loaded by the first pass, in this order.
constexpr std::uint8_t kFirstPassMentionPages[] = {2, 9, 10};

// Gives an id the form the directory uses for its conversation keys, so that the two can be
// compared.
std::string upperCased(const std::string& text) { return NRPageCacheDirectory::keyForSession(text); }

}  // namespace

// ---- Shared instance and construction -----------------------------------------------

std::shared_ptr<NRUnityCacheManager> NRUnityCacheManager::shareInstance() {
  static std::mutex creation;
  // A plain pointer has no destructor to run at exit, so work still running then does not meet a
  // destroyed facade.
  static std::shared_ptr<NRUnityCacheManager>* instance = nullptr;
  std::lock_guard guard(creation);
  // Never released: the process keeps the facade to its end.
  if (!instance) instance = new std::shared_ptr<NRUnityCacheManager>(std::make_shared<NRUnityCacheManager>());
  return *instance;
}

// The directory is built from persistentStore_, so the header has to declare persistentStore_
// before pageCacheDirectory_.
NRUnityCacheManager::NRUnityCacheManager()
    : persistentStore_(std::make_shared<NRPersistentStore>()),
      pageCacheDirectory_(std::make_shared<NRPageCacheDirectory>(persistentStore_)) {
  // The store holds the handler; it must not keep the facade alive.
  persistentStore_->setFailureHandler([this](const NRError& error) { reportStoreFailure(error); });
}

// The store can outlive the facade through other holders, and its handler captures a bare this, so
// the handler is cleared here. The timer's callback holds only a weak reference.
NRUnityCacheManager::~NRUnityCacheManager() {
  if (timerForMsgSaveToLocal_) timerForMsgSaveToLocal_->invalidate();
  persistentStore_->setFailureHandler(nullptr);
}

// ---- Hooks ----------------------------------------------------------------------------

void NRUnityCacheManager::setStoreFailureHandler(StoreFailureHandler handler) {
  std::lock_guard guard(hookMutex_);
  storeFailureHandler_ = std::move(handler);
}

std::optional<NRError> NRUnityCacheManager::lastStoreError() const {
  std::lock_guard guard(hookMutex_);
  return lastStoreError_;
}

// The error is recorded before the handler runs, so the handler can already read it with
// lastStoreError(). The handler is copied and called outside hookMutex_, which lets it call back
// into the hook methods.
void NRUnityCacheManager::reportStoreFailure(const NRError& error) {
  StoreFailureHandler handler;
  {
    std::lock_guard guard(hookMutex_);
    lastStoreError_ = error;
    handler = storeFailureHandler_;
  }
  if (handler) {
    handler(error);
  } else {
    storage::printStoreFailure(error);
  }
}

void NRUnityCacheManager::setBackgroundStarter(BackgroundStarter starter) {
  std::lock_guard guard(hookMutex_);
  backgroundStarter_ = std::move(starter);
}

// The count rises before the work is handed over, so waitUntilBackgroundWorkFinished() cannot see
// zero between the request and the start of the thread. The wrapper's strong reference also covers
// bodies that capture a bare this, as the ones in this class do. The facade must be owned by a
// shared_ptr.
void NRUnityCacheManager::startInBackground(const std::string& name, std::function<void()> body) {
  {
    std::lock_guard guard(flagMutex_);
    ++runningBackgroundWork_;
  }
  auto self = std::static_pointer_cast<NRUnityCacheManager>(shared_from_this());
  auto tracked = [self, body = std::move(body)] {
    body();
    {
      std::lock_guard guard(self->flagMutex_);
      --self->runningBackgroundWork_;
    }
    self->flagChanged_.notify_all();
  };
  BackgroundStarter starter;
  {
    std::lock_guard guard(hookMutex_);
    starter = backgroundStarter_;
  }
  // A custom starter has to run the function it is given, at once or later: the count falls only
  // when the body has returned.
  if (starter) {
    starter(name, std::move(tracked));
  } else {
    pf::core::Thread::start(name, std::move(tracked));
  }
}

// Must not be called from work started by startInBackground(): that work is part of the count and
// would wait for itself.
void NRUnityCacheManager::waitUntilBackgroundWorkFinished() {
  std::unique_lock lock(flagMutex_);
  flagChanged_.wait(lock, [this] { return runningBackgroundWork_ == 0; });
}

bool NRUnityCacheManager::isLoadingLocalData() const {
  std::lock_guard guard(flagMutex_);
  return isLoadingLocalData_;
}

// A save that has been requested but has not yet got lock_ counts as saving too.
bool NRUnityCacheManager::isSavingMsgData() const {
  std::lock_guard guard(flagMutex_);
  return isSavingMsgData_ || pendingBackgroundSaves_ > 0;
}

bool NRUnityCacheManager::hasSaveTimer() const {
  Guard g(lock_);
  return timerForMsgSaveToLocal_ != nullptr;
}

// ---- Lifecycle ---------------------------------------------------------------------------

void NRUnityCacheManager::initCacheSystemForCurAccount(const NROptString& accountId) {
  // When moving from account A to account B, the clean-up has to come first: it writes A's unsaved
  // pages while the store is still set to A. Only the last step points the store at B.
  cleanupLastUserFromCache();
  // The repeating timer gets a weak reference; a strong one would keep the facade alive for as
  // long as the timer is scheduled.
  std::weak_ptr<NRUnityCacheManager> weak = std::static_pointer_cast<NRUnityCacheManager>(shared_from_this());
  auto timer = pf::core::Timer::scheduled(kMsgSaveToLocalInterval, true, [weak](pf::core::Timer&) {
    if (auto self = weak.lock()) self->msgSaveToLocalTimerFired();
  });
  {
    Guard g(lock_);
    timerForMsgSaveToLocal_ = std::move(timer);
  }
  persistentStore_->setCurAccount(accountId);
}

void NRUnityCacheManager::cleanupLastUserFromCache() {
  std::shared_ptr<pf::core::Timer> timer;
  {
    Guard g(lock_);
    // The timer is taken out under lock_ and stopped outside it. Stopping it before the wait below
    // keeps the periodic save from adding new work.
    timer = std::move(timerForMsgSaveToLocal_);
    timerForMsgSaveToLocal_.reset();
  }
  if (timer) timer->invalidate();

  {
    // A second pass or a save started in the background still works on the
    // account being left: let it finish.
    std::unique_lock lock(flagMutex_);
    // lock_ must not be held during this wait. The save and the second pass take lock_ on their
    // own threads and could not finish if this thread kept it.
    flagChanged_.wait(lock,
                      [this] { return !isLoadingLocalData_ && !isSavingMsgData_ && pendingBackgroundSaves_ == 0; });
  }

  // What the caches hold unsaved (messages being sent, failed sends, pages
  // read since the last save) goes to the account being left first.
  if (persistentStore_->curAccount()) saveRawMsgDataToLocal();

  // The store lets go of the account only after the save above, and the caches are emptied last,
  // since that save reads from them.
  persistentStore_->cleanup();
  Guard g(lock_);
  pageCacheDirectory_->removeAllCaches();
}

// ---- Saving ---------------------------------------------------------------------------------

void NRUnityCacheManager::msgSaveToLocalTimerFired() { saveMsgToLocalAsync(); }

void NRUnityCacheManager::saveMsgToLocalSync() { saveRawMsgDataToLocal(); }

void NRUnityCacheManager::saveMsgToLocalAsync() {
  {
    std::lock_guard guard(flagMutex_);
    // Counted before the thread starts, because isSavingMsgData_ rises only once the save is
    // running. Without the count, a clean-up in that gap would go on and the late save would meet
    // another account.
    ++pendingBackgroundSaves_;
  }
  startInBackground("cache-save", [this] {
    saveRawMsgDataToLocal();
    {
      std::lock_guard guard(flagMutex_);
      --pendingBackgroundSaves_;
    }
    flagChanged_.notify_all();
  });
}

// Holds lock_ for the whole save, so lookups from other threads wait until it ends. The order is
// message pages, conversation list, the conversations on that list, other conversations in memory,
// then group pages.
void NRUnityCacheManager::saveRawMsgDataToLocal() {
  Guard g(lock_);
  {
    std::lock_guard guard(flagMutex_);
    // Another thread would still be waiting for lock_, so a raised flag can only mean re-entry
    // through the recursive lock.
    if (isSavingMsgData_) return;  // entered again on this thread
    isSavingMsgData_ = true;
  }
  const auto& store = persistentStore_;
  for (const auto& cache : msgCachers()) cache->saveRawMsgDataToLocal(store);

  const auto sessionIds = getPrivateMsgCacherForMainPage()->saveDataToLocalForMainPage(store);
  std::set<std::string> saved;
  for (const auto& sessionId : sessionIds) {
    auto cache = getPrivateMsgCacherForSessionPage(sessionId);
    cache->saveDataToLocalForSessionPage(store);
    // Stored in the directory's key form: if the list gives "ab" and the directory's key is "AB",
    // the set holds "AB" and the loop below does not write that page twice.
    saved.insert(upperCased(sessionId));
  }
  // A conversation held in memory but not (or no longer) on the list may
  // still hold messages of this device; it is written too.
  for (const auto& [sessionId, cache] : pageCacheDirectory_->privateMsgCachersForSessionPages()) {
    if (!saved.count(sessionId)) cache->saveDataToLocalForSessionPage(store);
  }

  for (const auto& cache : msgGroupCachers()) cache->saveRawMsgDataToLocal(store);
  {
    std::lock_guard guard(flagMutex_);
    isSavingMsgData_ = false;
  }
  flagChanged_.notify_all();
}

// ---- Start-up load ---------------------------------------------------------------------------

void NRUnityCacheManager::loadLocalMsgToCache() {
  const auto& store = persistentStore_;
  // The first pass runs on the calling thread. When this method returns, the newest messages of
  // the home and mention pages and the conversation list have been asked for; the rest follows in
  // the background.
  getMsgMemoryCacherForPage(MsgTypeParam{kHomePageType, 0, 0, 0})
      ->loadNewestMsgToCacheFromLocal(store, kFirstPassMsgCnt);
  for (const auto pageType : kFirstPassMentionPages) {
    const auto subType = static_cast<std::uint8_t>(NRConfig::getReceiveEmptyMsg() ? 1 : 0);
    getMsgMemoryCacherForPage(MsgTypeParam{pageType, 0, subType, 0})
        ->loadNewestMsgToCacheFromLocal(store, kFirstPassMsgCnt);
  }
  getPrivateMsgCacherForMainPage()->loadLocalDataToCacheForMainPage(store);

  {
    // The flag is raised before the pass starts, so that a clean-up that
    // comes first waits for it.
    std::lock_guard guard(flagMutex_);
    // A repeated call has redone the first pass by now, but does not start another second pass
    // beside the running one.
    if (isLoadingLocalData_) return;
    isLoadingLocalData_ = true;
  }
  startInBackground("cache-left-load", [this] { runLeftLoad(); });
}

// Runs the second pass on the calling thread and returns when it is done, or at once when a pass
// is already running.
void NRUnityCacheManager::loadLeftLocalMsgToCache() {
  {
    std::lock_guard guard(flagMutex_);
    if (isLoadingLocalData_) return;
    isLoadingLocalData_ = true;
  }
  runLeftLoad();
}

// The caller must have raised isLoadingLocalData_; this method lowers it. lock_ is taken only for
// each lookup, so other threads can reach the caches while the pass runs.
void NRUnityCacheManager::runLeftLoad() {
  const auto& store = persistentStore_;
  for (const auto& cache : msgCachers()) cache->loadLeftLocalMsgToCache(store);

  // The conversations come from the list's cache, so the list has to be loaded before this pass
  // for their messages to be found.
  for (const auto& sessionId : getPrivateMsgCacherForMainPage()->accoutIdSetForMainPage()) {
    getPrivateMsgCacherForSessionPage(sessionId)->loadLocalDataToCacheForSessionPage(store);
  }

  const auto groups = store->loadAllTimelineMsgGroupInfo();
  // Without a group list the group pages are skipped, but the pass still ends normally, lowers the
  // flag and posts the notification.
  if (groups) {
    for (const auto& group : *groups) {
      if (!group) continue;
      // A group page is told apart by its id alone: group 42 gives the page type followed by 0, 0
      // and 42.
      const MsgTypeParam page{static_cast<std::uint8_t>(kGroupPageType), 0, 0, group->groupId()};
      getMsgMemoryCacherForPage(page)->loadLeftLocalMsgToCache(store);
    }
  }
  {
    std::lock_guard guard(flagMutex_);
    // Lowered before the notification is queued, so an observer does not find this pass still
    // marked as loading.
    isLoadingLocalData_ = false;
  }
  flagChanged_.notify_all();
  // Every conversation of the account is in memory now.
  pf::core::performOnMainThread(
      [] { pf::core::NotificationCenter::defaultCenter().post(kNotificationForPrivateMsgsLoadedFromStore); });
}

// ---- Cache lookups ------------------------------------------------------------------------------
// The caches live in the page-cache directory, which the handler services
// share. Lookups still take the facade's lock (a lookup waits for a running
// save); the directory's lock comes after it and is never held while a cache
// works.

std::string NRUnityCacheManager::msgCacherKeyForPage(const MsgTypeParam& page) {
  return NRPageCacheDirectory::keyForPage(page);
}

// The result may be null when the page is not held; getMsgMemoryCacherForPage() is the lookup
// whose result this class uses without a check.
std::shared_ptr<NRMsgMemoryCacher> NRUnityCacheManager::existingMsgCacherForPage(const MsgTypeParam& page) const {
  Guard g(lock_);
  return pageCacheDirectory_->existingMsgCacherForPage(page);
}

std::shared_ptr<NRMsgMemoryCacher> NRUnityCacheManager::getMsgMemoryCacherForPage(const MsgTypeParam& page) {
  Guard g(lock_);
  return pageCacheDirectory_->msgMemoryCacherForPage(page);
}

// Only the directory's reference goes. A thread that already holds the cache, such as a running
// second pass, keeps it alive until it is done.
void NRUnityCacheManager::cleanupMsgCacherForPage(const MsgTypeParam& page) {
  Guard g(lock_);
  pageCacheDirectory_->removeMsgCacherForPage(page);
}

std::vector<std::string> NRUnityCacheManager::msgCacherKeys() const {
  Guard g(lock_);
  return pageCacheDirectory_->msgCacherKeys();
}

std::vector<std::string> NRUnityCacheManager::msgGroupCacherKeys() const {
  Guard g(lock_);
  return pageCacheDirectory_->msgGroupCacherKeys();
}

// Returns a list of strong references, so a caller can walk it after lock_ is released even if
// pages are removed meanwhile.
std::vector<std::shared_ptr<NRMsgMemoryCacher>> NRUnityCacheManager::msgCachers() const {
  Guard g(lock_);
  return pageCacheDirectory_->msgCachers();
}

std::vector<std::shared_ptr<NRMsgMemoryCacher>> NRUnityCacheManager::msgGroupCachers() const {
  Guard g(lock_);
  return pageCacheDirectory_->msgGroupCachers();
}

std::shared_ptr<NRPrivateMsgCacher> NRUnityCacheManager::existingPrivateMsgCacherForMainPage() const {
  Guard g(lock_);
  return pageCacheDirectory_->existingPrivateMsgCacherForMainPage();
}

// Null means that the conversation has no page in memory; callers here test for it.
std::shared_ptr<NRPrivateMsgCacher> NRUnityCacheManager::existingPrivateMsgCacherForSessionPage(
    const std::string& sessionId) const {
  Guard g(lock_);
  return pageCacheDirectory_->existingPrivateMsgCacherForSessionPage(sessionId);
}

std::shared_ptr<NRPrivateMsgCacher> NRUnityCacheManager::getPrivateMsgCacherForMainPage() {
  Guard g(lock_);
  return pageCacheDirectory_->privateMsgCacherForMainPage();
}

std::shared_ptr<NRPrivateMsgCacher> NRUnityCacheManager::getPrivateMsgCacherForSessionPage(
    const std::string& sessionId) {
  Guard g(lock_);
  return pageCacheDirectory_->privateMsgCacherForSessionPage(sessionId);
}
