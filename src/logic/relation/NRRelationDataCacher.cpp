/*
 * Holds one relation list and its recent contacts in memory and keeps them in step with the local
 * store and the server. A load reads the store on a thread, applies the result on the main thread
 * and may then start a sync, which fetches page after page with a delay between them and saves the
 * complete list. generation_ marks the current run, so delayed steps of an older one do nothing.
 * relationType_ selects the store calls and timestamps. lock_ guards the state and is recursive
 * because locked methods call one another.
 */
#include "logic/NRRelationDataCacher.h"

#include <algorithm>
#include <cctype>

#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PinyinFirstLetter.h"
#include "logic/NRSectionKeyOrder.h"
#include "pf/core/Clock.h"
#include "pf/core/DelayedCall.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Unicode.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRPersonSimpleInfo.h"
#include "storage/NRUnityCacheManager.h"

namespace {

constexpr std::int32_t kLowestPriority = 0;
// The section of a record without a nickname.
constexpr const char* kNoNameSectionKey = "#";

std::string upperInRelationDataCacher(const std::string& s) {
  std::string out = s;
  // The parameter is unsigned because std::toupper is undefined for negative values, which bytes
  // of non-ASCII text can be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// A missing id matches nothing, not even another missing id, so records without an id are never
// taken for the same account.
bool sameId(const NROptString& a, const NROptString& b) { return a && b && upperInRelationDataCacher(*a) == upperInRelationDataCacher(*b); }

std::shared_ptr<NRUnityCacheManager> store() { return NRUnityCacheManager::shareInstance(); }

// The section key of a nickname: the pinyin initial (or the low byte) of
// its first UTF-16 unit, upper-case ASCII letters folded to lower case; the
// byte is written as the character of that value.
std::string sectionKey(const NROptString& nickName) {
  if (!nickName || nickName->empty()) return kNoNameSectionKey;
  const std::u16string units = pf::core::utf8ToUtf16(*nickName);
  if (units.empty()) return kNoNameSectionKey;
  auto letter = static_cast<unsigned char>(pinyinFirstLetter(units[0]));
  // For example 'B' is 66 and becomes 66 - 65 + 97 = 98, which is 'b', so both cases share a
  // section.
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<unsigned char>(letter - 'A' + 'a');
  if (letter == 0) return kNoNameSectionKey;
  std::string key;
  // Encoding keeps the key valid UTF-8 for bytes above 127: 0xE9 becomes the two bytes C3 A9.
  pf::core::appendUtf8(key, static_cast<char32_t>(letter));
  return key;
}

}  // namespace

// The type has to be set before the first load or sync, since it decides which store calls and
// timestamps are used.
std::shared_ptr<NRRelationDataCacher> NRRelationDataCacher::make(std::int8_t relationType) {
  auto cacher = std::make_shared<NRRelationDataCacher>();
  cacher->observe();
  cacher->setCRelationType(relationType);
  return cacher;
}

NRRelationDataCacher::NRRelationDataCacher() = default;

// Unsubscribing comes first so that no handler starts new work. The loader is then joined, because
// destroying a joinable std::thread ends the program.
NRRelationDataCacher::~NRRelationDataCacher() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  joinLoader();
  if (request_) NRHandlerQueue::sharedInstance()->cancelRequest(request_);
}

void NRRelationDataCacher::observe() {
  auto self = std::static_pointer_cast<NRRelationDataCacher>(shared_from_this());
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(self, kRelationDataUpdateNotification, [this](const pf::core::Notification& n) {
    onUpdateRelationDataNotification(n.object.objectAs<NRBaseResponse>());
  });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
  center.addObserver(self, kNotificationForAccountFaceSaved, [this](const pf::core::Notification& n) {
    if (const auto face = NRAccountFaceOf(n)) takeAccountFace(*face);
  });
}

// Returns whether a recent contact changed. Records that already have this face are skipped, which
// saves a store write.
bool NRRelationDataCacher::takeAccountFace(const NRAccountFace& face) {
  if (face.accountId.empty()) return false;
  std::lock_guard<std::recursive_mutex> g(lock_);
  bool changed = false;
  // Oldest first, so that of two records of the account the newest is the
  // one the store keeps, as when it was picked.
  for (auto it = arrRecentRelationData_.rbegin(); it != arrRecentRelationData_.rend(); ++it) {
    auto& person = *it;
    if (!person || !sameId(person->accountId(), face.accountId) || person->faceUrl() == face.faceUrl) continue;
    // Lists returned earlier share these records, so a changed copy takes the place of the old
    // record instead of altering it under its readers.
    auto copy = std::make_shared<NRPersonSimpleInfo>(*person);
    copy->setFaceUrl(face.faceUrl);
    if (relationType_ == 1)
      store()->updateRecentFollower(*copy);
    else
      store()->updateRecentFan(*copy);
    person = std::move(copy);
    changed = true;
  }
  return changed;
}

void NRRelationDataCacher::joinLoader() {
  // A thread cannot join itself, so the call does nothing on the loader thread.
  if (loader_.joinable() && loader_.get_id() != std::this_thread::get_id()) loader_.join();
}

double NRRelationDataCacher::lastUpdateTime() const {
  return relationType_ == 1 ? NRConfig::lastUpdateTimeForIdolsOfCurrentUn()
                            : NRConfig::lastUpdateTimeForFansOfCurrentUn();
}

void NRRelationDataCacher::setLastUpdateTimeNow() const {
  if (relationType_ == 1)
    NRConfig::setLastUpdateTimeForIdolsOfCurrentUn();
  else
    NRConfig::setLastUpdateTimeForFansOfCurrentUn();
}

void NRRelationDataCacher::loadDataFromLocalAndUpdateFromSvr() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Raises generation_, so the result of an earlier load still on its way is dropped by
  // applyStored().
  endSync();
  const std::uint64_t generation = generation_;
  // Set after endSync(), which clears it. While it is true no sync can start on a list that has
  // not been read yet.
  loadingFromStore_ = true;
  // Assigning to a joinable std::thread ends the program, so the old loader must finish first. It
  // can be awaited with lock_ held because its body does not take that lock.
  joinLoader();
  std::weak_ptr<NRRelationDataCacher> weak = std::static_pointer_cast<NRRelationDataCacher>(shared_from_this());
  const std::int8_t type = relationType_;
  // The thread gets copies and a weak pointer, so it reads no member of the cacher and does not
  // keep it alive.
  loader_ = std::thread([weak, generation, type] {
    auto caches = store();
    const auto accounts = type == 1 ? caches->loadAllFollowers() : caches->loadAllFans();
    const auto persons = type == 1 ? caches->loadRecentFollowers() : caches->loadRecentFans();
    NRRelationAccounts list = accounts ? *accounts : NRRelationAccounts();
    NRRelationPersons recent = persons ? *persons : NRRelationPersons();
    pf::core::performOnMainThread([weak, generation, list = std::move(list), recent = std::move(recent)]() mutable {
      if (auto self = weak.lock()) self->applyStored(generation, std::move(list), std::move(recent));
    });
  });
}

void NRRelationDataCacher::applyStored(std::uint64_t generation, NRRelationAccounts accounts,
                                       NRRelationPersons persons) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // A later reload, account change or cancel-all has superseded this one.
  if (generation != generation_ || !loadingFromStore_) return;
  loadingFromStore_ = false;
  // Null records are removed because addRecentRelationData() dereferences the last recent contact
  // without a check.
  std::erase(accounts, nullptr);
  std::erase(persons, nullptr);
  arrRelationData_ = std::move(accounts);
  arrRecentRelationData_ = std::move(persons);
  // A stored list is shown at once and refreshed only if it is old enough; an empty one is fetched
  // right away, whatever the timestamp says.
  if (!arrRelationData_.empty()) {
    isFirstLoading_ = false;
    updateRelationDataFromSvr();
  } else {
    startSync(true);
  }
}

void NRRelationDataCacher::updateRelationDataFromSvr() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!isLoadingEnd_ || loadingFromStore_) return;
  // The comparison is strict: with an interval of 600 and an update at 1000, a sync starts after
  // 1600 but not at 1600.
  if (pf::core::now().secondsSince1970 - lastUpdateTime() > kUpdateInterval) startSync(false);
}

void NRRelationDataCacher::reloadRelationDataIfNeed() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (isLoadingEnd_ && !loadingFromStore_ && arrRelationData_.empty()) startSync(true);
}

// Expects lock_ to be held. With firstLoading, pages are appended to the visible list as they
// arrive, so the callers pass true only when that list is empty; otherwise the old list stays
// visible until the sync is complete.
void NRRelationDataCacher::startSync(bool firstLoading) {
  const auto account = NRConfig::unOfCurrentUser();
  if (!account || account->empty()) return;  // nobody signed in: nothing to ask for
  ++generation_;
  syncAccount_ = account;
  isFirstLoading_ = firstLoading;
  isLoadingEnd_ = false;
  errorCnt_ = 0;
  updateDataFromSvr(true);
}

// Returns to the idle state from any point. The new generation disarms a waiting page delay or
// store result, and the pages collected so far are discarded. arrRelationData_ is not touched.
void NRRelationDataCacher::endSync() {
  ++generation_;
  if (request_) {
    NRHandlerQueue::sharedInstance()->cancelRequest(request_);
    request_.reset();
  }
  loadingFromStore_ = false;
  syncAccount_.reset();
  arrRelationDataFromSvr_.clear();
  pageNo_ = 1;
  errorCnt_ = 0;
  isFirstLoading_ = false;
  isLoadingEnd_ = true;
}

void NRRelationDataCacher::updateDataFromSvr(bool restart) {
  if (restart) pageNo_ = 1;
  // Also true when page 1 is retried, so the buffer starts empty then too.
  if (pageNo_ == 1) {
    isLoadingEnd_ = false;
    arrRelationDataFromSvr_.clear();
  }
  auto request = std::make_shared<NRGetUserListRequest>();
  request->setHostId(syncAccount_);
  request->setUserType(relationType_);
  request->setPageNo(pageNo_);
  request->setPageSize(kPageSize);
  request->setNotificationName(std::string(kRelationDataUpdateNotification));
  request->setNeedErrorDeal(false);
  request->setPriority(kLowestPriority);
  request_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  // Without a handle no reply can be matched, and isLoadingEnd_ would stay false and block later
  // syncs.
  if (!request_) endSync();
}

void NRRelationDataCacher::updateDataFromSvrContinueWithDelay() {
  std::weak_ptr<NRRelationDataCacher> weak = std::static_pointer_cast<NRRelationDataCacher>(shared_from_this());
  // The number is taken now and compared after the delay, so a sync ended or restarted meanwhile
  // is not continued by this call.
  const std::uint64_t generation = generation_;
  pf::core::performAfterDelay(
      shared_from_this(),
      [weak, generation] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard<std::recursive_mutex> g(self->lock_);
        if (generation != self->generation_ || self->isLoadingEnd_ || self->request_) return;
        // Another account signed in meanwhile: this sync is not its.
        if (!sameId(NRConfig::unOfCurrentUser(), self->syncAccount_)) {
          self->endSync();
          return;
        }
        self->updateDataFromSvr(false);
      },
      kPageDelay);
}

void NRRelationDataCacher::onUpdateRelationDataNotification(const std::shared_ptr<NRBaseResponse>& response) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Only the reply of this cacher's page in flight (the other list's pages
  // and pages of an ended sync are not ours).
  if (!request_ || !response || response->request() != request_->request()) return;
  // Cleared before the next step is scheduled, because the delayed call gives up if it finds a
  // request in flight.
  request_.reset();
  const auto page = std::dynamic_pointer_cast<NRGetUserListResponse>(response);
  if (!page || response->commomErrorType() != 0 || response->iRet() != 0 || response->ret() != 0) {
    // pageNo_ has not moved, so the retry asks for the same page. The count returns to 0 after a
    // good page, so kMaxRetries limits failures in a row, not those of the whole sync.
    if (errorCnt_ < kMaxRetries) {
      ++errorCnt_;
      updateDataFromSvrContinueWithDelay();
      return;
    }
    // Given up: the shown and stored lists stay as they are.
    endSync();
    return;
  }
  curTotalDataCnt_ = page->total();
  std::size_t added = 0;
  for (const auto& account : page->accountList()) {
    if (!account) continue;
    arrRelationDataFromSvr_.push_back(account);
    // On a first loading the rows become visible page by page; the buffer still collects them for
    // the store.
    if (isFirstLoading_) arrRelationData_.push_back(account);
    ++added;
  }
  ++pageNo_;
  errorCnt_ = 0;
  // An empty page ends the list even when the total promised more.
  if (added > 0 && arrRelationDataFromSvr_.size() < static_cast<std::size_t>(std::max(curTotalDataCnt_, 0))) {
    updateDataFromSvrContinueWithDelay();
    return;
  }
  const auto current = NRConfig::unOfCurrentUser();
  if (!current || !sameId(current, syncAccount_)) {
    // Another account is current now: its store is not this sync's.
    endSync();
    return;
  }
  // The store is written only here, once the list is complete, so a broken sync cannot replace a
  // stored list with part of one.
  auto caches = store();
  if (relationType_ == 1)
    caches->saveAllFollowers(arrRelationDataFromSvr_);
  else
    caches->saveAllFans(arrRelationDataFromSvr_);
  setLastUpdateTimeNow();
  // A first loading has already appended these rows, so only a refresh replaces the visible list.
  if (!isFirstLoading_) arrRelationData_ = arrRelationDataFromSvr_;
  arrRelationDataFromSvr_.clear();
  syncAccount_.reset();
  isFirstLoading_ = false;
  isLoadingEnd_ = true;
}

void NRRelationDataCacher::allRequestsCancelled() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // With no sync running there is nothing to end, and the lists stay as they are.
  if (isLoadingEnd_) return;
  // The queue cancels the page in flight itself.
  request_.reset();
  endSync();
}

NRRelationSections NRRelationDataCacher::getRelationDataForTableView() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Keying by upper-cased id merges duplicates, the later record winning, and orders the rows
  // within a section by id. Records without an id share the empty key, so one of them remains.
  std::map<std::string, NRRelationAccountRef> byId;
  for (const auto& account : arrRelationData_)
    if (account) byId[upperInRelationDataCacher(account->accountId().value_or(""))] = account;
  NRRelationSections sections;
  for (const auto& [id, account] : byId) sections[sectionKey(account->nickName())].push_back(account);
  // The recent section is created only if there are contacts, so no empty section appears.
  if (!arrRecentRelationData_.empty()) {
    auto& recent = sections[kNRRecentContactsSectionKey];
    recent.assign(arrRecentRelationData_.begin(), arrRecentRelationData_.end());
  }
  return sections;
}

NRRelationPersons NRRelationDataCacher::getRecentRelationDataList() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return arrRecentRelationData_;
}

// Moves the person to the front of the recent contacts. The passed object itself is stamped with
// the access time and kept, so the caller's copy of the pointer sees the change.
void NRRelationDataCacher::addRecentRelationData(const NRRelationPersonRef& person) {
  if (!person) return;
  std::lock_guard<std::recursive_mutex> g(lock_);
  std::erase_if(arrRecentRelationData_, [&](const NRRelationPersonRef& p) { return p && p->isEqual(*person); });
  person->setAccessTime(pf::core::now().secondsSince1970);
  auto caches = store();
  if (relationType_ == 1)
    caches->updateRecentFollower(*person);
  else
    caches->updateRecentFan(*person);
  arrRecentRelationData_.insert(arrRecentRelationData_.begin(), person);
  // Entries beyond kMaxRecent leave from the back, the oldest first, and are deleted from the
  // store too so that they do not return with the next load.
  while (arrRecentRelationData_.size() > kMaxRecent) {
    const auto last = arrRecentRelationData_.back();
    if (relationType_ == 1)
      caches->deleteRecentFollower(*last);
    else
      caches->deleteRecentFan(*last);
    arrRecentRelationData_.pop_back();
  }
}

// Adds to memory and store together, unless the id is already listed. An account without an id
// matches nothing and is appended each time.
void NRRelationDataCacher::addRelationDataToList(const NRRelationAccountRef& account) {
  if (!account) return;
  std::lock_guard<std::recursive_mutex> g(lock_);
  for (const auto& a : arrRelationData_)
    if (a && sameId(a->accountId(), account->accountId())) return;
  arrRelationData_.push_back(account);
  if (relationType_ == 1)
    store()->saveOneFollower(*account);
  else
    store()->saveOneFans(*account);
}

void NRRelationDataCacher::deleteRelationDataFromList(const NRRelationAccountRef& account) {
  if (!account) return;
  std::lock_guard<std::recursive_mutex> g(lock_);
  auto caches = store();
  auto it = std::find_if(arrRelationData_.begin(), arrRelationData_.end(), [&](const NRRelationAccountRef& a) {
    return a && sameId(a->accountId(), account->accountId());
  });
  // The store call reads the record through the iterator, so it has to come before the erase.
  if (it != arrRelationData_.end()) {
    if (relationType_ == 1)
      caches->deleteOneFollower(**it);
    else
      caches->deleteOneFans(**it);
    arrRelationData_.erase(it);
  }
  // The recent contacts are searched on their own, since an account can be there without being in
  // the main list.
  auto rit =
      std::find_if(arrRecentRelationData_.begin(), arrRecentRelationData_.end(),
                   [&](const NRRelationPersonRef& p) { return p && sameId(p->accountId(), account->accountId()); });
  if (rit != arrRecentRelationData_.end()) {
    if (relationType_ == 1)
      caches->deleteRecentFollower(**rit);
    else
      caches->deleteRecentFan(**rit);
    arrRecentRelationData_.erase(rit);
  }
}

// The getters from here on return copies taken under lock_, so a result may be out of date once it
// is returned. The accounts in the copied list are still shared.
NRRelationAccounts NRRelationDataCacher::relationData() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return arrRelationData_;
}
// Also true while the store is being read, because endSync() sets it before the load;
// isLoadingFromStore() tells that case apart.
bool NRRelationDataCacher::isLoadingEnd() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return isLoadingEnd_;
}
bool NRRelationDataCacher::isFirstLoading() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return isFirstLoading_;
}
std::int32_t NRRelationDataCacher::pageNo() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return pageNo_;
}
std::int32_t NRRelationDataCacher::errorCnt() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return errorCnt_;
}
bool NRRelationDataCacher::isLoadingFromStore() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return loadingFromStore_;
}
