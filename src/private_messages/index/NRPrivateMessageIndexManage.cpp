/*
 * Keeps the private message main page in step with the server and hands out one manager per
 * conversation. Page requests and deletions go out through the handler queue and are noted in
 * pending_; an answer or a cancellation of all requests must take its entry from there before it
 * is reported, so no request ends twice. Page answers arrive by notification, deletion answers
 * through a target action. The rows themselves stay in the shared cache, while conversation
 * managers are held under the partner's upper-case id. When the account is left, resetManage sets
 * aside what those managers could not store, and getSessionManageWithHostId gives it back.
 */
#include "private_messages/NRPrivateMessageIndexManage.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "private_messages/NRPrivateMessageNames.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "protocol/NRTargetAction.h"
#include "protocol/ProtocolRecords.h"
#include "session/PrivateMessageRules.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StoreResult.h"

namespace {

// Held while shareManager creates the instance, so threads asking at the same moment get the same
// one. create() runs start() under this lock, which is not recursive: nothing reached from start()
// may ask for the shared manager.
std::mutex sharedPrivateMessageIndexManageMutex;
std::shared_ptr<NRPrivateMessageIndexManage>& sharedPrivateMessageIndexManageSlot() {
  static std::shared_ptr<NRPrivateMessageIndexManage> slot;
  return slot;
}

std::shared_ptr<NRUnityCacheManager> caches() { return NRUnityCacheManager::shareInstance(); }

constexpr std::int64_t kMaxId = std::numeric_limits<std::int64_t>::max();
// The largest time that survives the 32-bit narrowing in getMsgListWithNavigation. The 64-bit
// maximum would keep only its low 32 bits there and turn into -1.
constexpr std::int64_t kMaxTime = 2147483647;

}  // namespace

std::shared_ptr<NRPrivateMessageIndexManage> NRPrivateMessageIndexManage::shareManager() {
  std::lock_guard<std::mutex> g(sharedPrivateMessageIndexManageMutex);
  auto& slot = sharedPrivateMessageIndexManageSlot();
  if (!slot) slot = create();
  return slot;
}

// Swaps the instance and returns the old one, so that its last reference is not dropped under the
// lock. A null argument empties the slot, and the next shareManager call creates a fresh manager.
std::shared_ptr<NRPrivateMessageIndexManage> NRPrivateMessageIndexManage::setSharedManager(
    std::shared_ptr<NRPrivateMessageIndexManage> m) {
  std::lock_guard<std::mutex> g(sharedPrivateMessageIndexManageMutex);
  auto previous = std::move(sharedPrivateMessageIndexManageSlot());
  sharedPrivateMessageIndexManageSlot() = std::move(m);
  return previous;
}

// Two steps, because start() needs shared_from_this(), which works only once a shared_ptr owns the
// object; the constructor is too early for it.
std::shared_ptr<NRPrivateMessageIndexManage> NRPrivateMessageIndexManage::create() {
  std::shared_ptr<NRPrivateMessageIndexManage> m(new NRPrivateMessageIndexManage());
  m->start();
  return m;
}

NRPrivateMessageIndexManage::NRPrivateMessageIndexManage() = default;

NRPrivateMessageIndexManage::~NRPrivateMessageIndexManage() {
  // The key is the address that start() registered with.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRPrivateMessageIndexManage::start() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The observers hold the manager weakly. A strong reference would keep it alive through its own
  // registrations, and the destructor that removes them would not run.
  std::weak_ptr<NRPrivateMessageIndexManage> weak =
      std::static_pointer_cast<NRPrivateMessageIndexManage>(shared_from_this());
  const void* key = static_cast<const void*>(this);
  center.addObserver(key, kNotificationForPrivateMsgIndex, [weak](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->processNotification(n);
  });
  center.addObserver(key, kAllRequestCancelled, [weak](const pf::core::Notification&) {
    if (auto self = weak.lock()) self->allRequestsCancelled();
  });
  // Sends left without an answer can be found only once the stored messages are in memory.
  // resetManage skips its own question while loading is under way and relies on this notification.
  center.addObserver(key, kNotificationForPrivateMsgsLoadedFromStore, [weak](const pf::core::Notification&) {
    if (auto self = weak.lock()) self->askAboutUnansweredSends();
  });
}

// Calls every living delegate in registration order. The loop runs over a copy, so a delegate may
// register or remove delegates during its call; one removed that way is still called in this round
// if it is alive. The locked pointer keeps each delegate alive for the length of its call.
template <class F>
void NRPrivateMessageIndexManage::report(F call) {
  const auto delegates = deleagateArray_;
  for (const auto& weak : delegates) {
    auto d = weak.lock();
    if (!d) continue;
    delegate_ = d;
    call(*d);
  }
  delegate_.reset();
}

// ---- List paging ---------------------------------------------------------------------

NRPrivateMessageIndexManage::Handler NRPrivateMessageIndexManage::refreshData(std::int32_t pageSize,
                                                                             const pf::core::ObjectRef& context) {
  // With the time and both ids at their maximum, no row already held limits the page. Navigation 0
  // also decides that the answer ends in refreshDataFinish.
  return getMsgListWithNavigation(0, pageSize, kMaxTime, kMaxId, kMaxId, context);
}

NRPrivateMessageIndexManage::Handler NRPrivateMessageIndexManage::getMoreData(std::int32_t pageSize,
                                                                             const pf::core::ObjectRef& context) {
  // An empty list has no last row to continue from, so this becomes a refresh, and the caller then
  // hears refreshDataFinish instead of getMoreDataFinish.
  if (getCount() <= 0) return refreshData(pageSize, context);
  auto last = caches()->lastMsgRecordForDataSourceMainPage();
  // Without a usable last row nothing is sent: the null handler is the only sign, and no delegate
  // is called.
  if (!last || !last->messageRecord()) return nullptr;
  const auto& message = last->messageRecord();
  return getMsgListWithNavigation(1, pageSize, message->time(), message->msgId(), 0, context);
}

std::int32_t NRPrivateMessageIndexManage::loadCacheData(std::int32_t count, const pf::core::ObjectRef&) {
  caches()->loadFirstPageMsgForMainPage(count);
  // The size of the whole list after loading, not the number of rows this call added.
  return caches()->numbersOfMsgRecordOfDataSourceForMainPage();
}

std::int32_t NRPrivateMessageIndexManage::getCount() { return caches()->numbersOfMsgRecordOfDataSourceForMainPage(); }

std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMessageIndexManage::getMsgRecordByIndex(std::int32_t index) {
  return caches()->msgRecordForCurIndexMainPage(index);
}

void NRPrivateMessageIndexManage::cancelRequest(const Handler& handler) {
  if (!handler) return;
  // The entry goes before the queue is told, so a late answer or cancellation notice for this
  // request finds nothing to take and reaches no delegate.
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const auto& p) { return p.second.lock() == handler; }),
                 pending_.end());
  NRHandlerQueue::sharedInstance()->cancelRequest(handler);
}

NRPrivateMessageIndexManage::Handler NRPrivateMessageIndexManage::getMsgListWithNavigation(
    std::uint8_t navigation, std::int32_t pageSize, std::int64_t refTime, std::int64_t refMsgId, std::int64_t refEndId,
    const pf::core::ObjectRef& context) {
  auto request = std::make_shared<NRGetPrivateMsgListRequest>();
  request->setMsgType(NRGetPrivateMsgListHandler::kMsgTypeMainPage);
  request->setNavigation(navigation);
  request->setPageSize(pageSize);
  // Keeps the low 32 bits of the time: 2147483647 passes unchanged, 2147483648 would become
  // negative.
  request->setRefTime(static_cast<std::int32_t>(static_cast<std::uint32_t>(refTime)));
  request->setRefMsgId(refMsgId);
  request->setRefEndId(refEndId);
  request->setHostId(NRConfig::unOfCurrentUser());
  request->setPriority(500);
  // The name start() observes: it brings the answer to processNotification.
  request->setNotificationName(std::string(kNotificationForPrivateMsgIndex));
  request->setNeedErrorDeal(false);
  request->setMaxRetryCount(1);
  // Travels with the request and is handed back to the delegates with the answer, so a caller can
  // recognise its own call.
  request->setContext(context);
  auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
  // Noted only when the queue took the request. The entry owns the request, which answers are
  // matched by, but the handler only weakly.
  if (handler) pending_.emplace_back(request, handler);
  return handler;
}

// Matches by the identity of the request object, not by its content, so two equal page requests
// stay apart. True is returned once per entry: whichever of answer and cancellation comes first
// does the reporting.
bool NRPrivateMessageIndexManage::takePending(const std::shared_ptr<NRBaseRequest>& request) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.first == request; });
  if (it == pending_.end()) return false;
  pending_.erase(it);
  return true;
}

void NRPrivateMessageIndexManage::processNotification(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  // The response may be posted as the user info or as the notification's object; the user info is
  // preferred.
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  if (!response) {
    // An answer that says nothing cannot be matched; it ends nothing.
    return;
  }
  // Drops answers to requests cancelled before or not sent from here. The entry is taken before
  // any report, so a delegate may start the next request from within its callback.
  if (!takePending(response->request())) return;
  auto list = std::dynamic_pointer_cast<NRGetPrivateMsgListResponse>(response);
  if (!list) {
    // The entry is already taken, so an answer of the wrong type must still be reported, or the
    // caller would wait for an end that does not come.
    report([](NRMessageEngineDelegate& d) { d.systemError(nr_private_msg::kServerError); });
    return;
  }
  // Only transport and envelope failures become systemError. A refusal in the list's own ret goes
  // on to the finish calls below, with a count of 0.
  if (list->commomErrorType() != 0 || list->iRet() != 0) {
    const std::int32_t code = nr_private_msg::envelopeFailure(*list);
    report([code](NRMessageEngineDelegate& d) { d.systemError(code); });
    return;
  }
  auto request = std::dynamic_pointer_cast<NRGetPrivateMsgListRequest>(list->request());
  const std::int32_t ret = list->ret();
  const bool hasNext = list->hasNext() != 0;
  const auto context = request ? request->context() : nullptr;
  std::int32_t count = 0;
  // 0xff matches neither branch below, so an answer whose request is not a page request ends
  // without a report.
  const std::uint8_t navigation = request ? request->navigation() : 0xff;
  if (navigation == 0) {
    if (ret == 0) {
      // A refresh that brought nothing new leaves the conversation managers alone: ret 0 with a
      // count of 0 is reported but creates none. The branch for older pages runs the update on
      // every ret of 0.
      count = list->retNewMsgCnt();
      if (count >= 1) updateSessionManageDict();
    }
    report([&](NRMessageEngineDelegate& d) { d.refreshDataFinish(hasNext, ret, count, context); });
  } else if (navigation == 1) {
    if (ret == 0) {
      count = list->retNewMsgCnt();
      updateSessionManageDict();
    }
    report([&](NRMessageEngineDelegate& d) { d.getMoreDataFinish(hasNext, ret, count, context); });
  }
}

void NRPrivateMessageIndexManage::allRequestsCancelled() {
  if (pending_.empty()) return;
  std::weak_ptr<NRPrivateMessageIndexManage> weak =
      std::static_pointer_cast<NRPrivateMessageIndexManage>(shared_from_this());
  // The copy fixes which requests this cancellation covers: those added before the main thread
  // gets to it are left alone. It also keeps the loop valid when a delegate changes pending_ from
  // its callback.
  auto sent = pending_;
  pf::core::performOnMainThread([weak, sent] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& [request, handler] : sent) {
      if (!self->takePending(request)) continue;  // answered meanwhile
      // A deletion must end through deleteFinished, which also lifts the leaving mark set when it
      // was sent; a page request has nothing to undo.
      if (auto del = std::dynamic_pointer_cast<NRDeletePriMsgRequest>(request)) {
        self->deleteFinished(del->hostId(), nr_private_msg::kCancelled);
      } else {
        self->report([](NRMessageEngineDelegate& d) { d.systemError(nr_private_msg::kCancelled); });
      }
    }
  });
}

// ---- Conversations ----------------------------------------------------------------------

NRPrivateMessageIndexManage::Handler NRPrivateMessageIndexManage::deleteMessageIndex(const NROptString& partnerId) {
  // For this request the host id is the partner whose conversation goes, unlike in the page
  // request, where it is the current user.
  auto request = std::make_shared<NRDeletePriMsgRequest>();
  request->setHostId(partnerId);
  request->setPriority(500);
  request->setNeedErrorDeal(false);
  request->setMaxRetryCount(1);
  // The answer comes back to deleteMessageIndexNotify directly, not through the notification used
  // for pages.
  request->delegates().push_back(NRTargetAction::make(
      std::static_pointer_cast<NRPrivateMessageIndexManage>(shared_from_this()),
      &NRPrivateMessageIndexManage::deleteMessageIndexNotify));
  // The store forgets the conversation before the request leaves: should the
  // program end after the server took it and before its answer, it does not
  // show again at the next start. It stays in view until the answer. A store
  // that refuses this is told at once.
  const std::string key = partnerId ? nr_private_msg::upper(*partnerId) : std::string();
  // Not ended yet, so a successful write stays silent here and only a refusal is told.
  if (partnerId) tellIfDeletionNotStored(key, caches()->setSessionLeavingForMainPage(key, true), true, false);
  auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (handler) {
    pending_.emplace_back(request, handler);
  } else if (partnerId) {
    // The queue refused the request, so no answer will come to lift the mark; it is lifted here
    // and the conversation counts as not deleted. The caller learns of this from the null handler,
    // as deleteMessageFinish is not called.
    tellIfDeletionNotStored(key, caches()->setSessionLeavingForMainPage(key, false), false, true);
  }
  return handler;
}

void NRPrivateMessageIndexManage::deleteMessageIndexNotify(const std::shared_ptr<NRBaseResponse>& response) {
  // Without a response there is no request to match, so the failure is told in general and
  // pending_ stays as it is.
  if (!response) {
    report([](NRMessageEngineDelegate& d) { d.systemError(nr_private_msg::kServerError); });
    return;
  }
  if (!takePending(response->request())) return;
  auto request = std::dynamic_pointer_cast<NRDeletePriMsgRequest>(response->request());
  const NROptString partner = request ? request->hostId() : std::nullopt;
  std::int32_t code = 0;
  int removed = kNRStoreOk;
  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    // A failure of the transport or the envelope: nothing was deleted.
    code = nr_private_msg::envelopeFailure(*response);
  } else {
    // A conversation answered "nothing to remove" was deleted already by
    // another client of the account: it goes here as well.
    code = response->answersNothingToRemove() ? 0 : response->ret();
    // The row leaves the list only when the server's answer counts as a deletion. A store failure
    // during the removal is carried separately and does not change the code the delegates get.
    if (code == 0) removed = removeSessionByAccoundId(partner);
  }
  deleteFinished(partner, code, removed);
}

// The common end of a deletion, whether answered or cancelled. A cancellation passes no store
// result of its own, so only the write that lifts the mark counts then.
void NRPrivateMessageIndexManage::deleteFinished(const NROptString& partnerId, std::int32_t code, int removed) {
  // Deleted: nothing is left to store (the list is written without it);
  // refused or cancelled: stored again.
  int stored = removed;
  const std::string key = partnerId ? nr_private_msg::upper(*partnerId) : std::string();
  if (partnerId) {
    const int written = caches()->setSessionLeavingForMainPage(key, false);
    // The first failure wins: if the removal could not be stored, a later successful write does
    // not hide it.
    if (stored == kNRStoreOk) stored = written;
  }
  report([code](NRMessageEngineDelegate& d) { d.deleteMessageFinish(code); });
  // After the deletion's own tip, so that a refusal is the last word.
  if (partnerId) tellIfDeletionNotStored(key, stored, code == 0, true);
  // Told after the delegates. The lookup creates a manager when the partner has none yet, and
  // gives null only for a missing id.
  if (auto session = getSessionManageWithHostId(partnerId)) session->notifyDeletingAllMsgFinish(code);
}

// Tells store failures of a deletion and takes them back later. Example: the write at the start
// fails, so the key is remembered and the failure told; the server then deletes and the last write
// succeeds, so kNRStoreOk is told. Had the server refused instead, the key would be dropped
// silently.
void NRPrivateMessageIndexManage::tellIfDeletionNotStored(const std::string& partnerKey, int storeResult, bool deleted,
                                                          bool ended) {
  // No account's store open: nothing of any page is written, nothing to tell.
  if (storeResult == kNRStoreErrorNoStore || storeResult == kNRStoreErrorBadAccount) return;
  if (storeResult == kNRStoreOk) {
    // A deletion told as not kept that ends kept says so. One that ended
    // refused leaves the conversation stored as before: nothing to take back.
    if (ended && toldDeletionNotStored_.erase(partnerKey) > 0 && deleted)
      report([](NRMessageEngineDelegate& d) { d.conversationStoreResult(kNRStoreOk, true); });
    return;
  }
  toldDeletionNotStored_.insert(partnerKey);
  report([storeResult, deleted](NRMessageEngineDelegate& d) { d.conversationStoreResult(storeResult, deleted); });
}

namespace {

// Input words a refused save held when their account was left (a log-out,
// another account): by account (lower case) and partner, for the run, as a
// draft the store refused is held. They come back with the account's next
// conversation manager for that partner.
std::map<std::pair<std::string, std::string>, std::string>& inputWordsHeldOverAccounts() {
  // Static, so the words outlive the manager that put them here, including one replaced through
  // setSharedManager.
  static std::map<std::pair<std::string, std::string>, std::string> held;
  return held;
}

// Pictures of failed messages whose file could not be written, held the
// same way: the message stays in its conversation, and a resend after the
// account is back finds its picture.
std::map<std::pair<std::string, std::string>, std::map<std::int64_t, pf::core::Bytes>>& picturesHeldOverAccounts() {
  // The inner map goes from a message's serial to its picture data, so one conversation can hold
  // several.
  static std::map<std::pair<std::string, std::string>, std::map<std::int64_t, pf::core::Bytes>> held;
  return held;
}

// Lower case makes two spellings of an account share one key; with no current user the key is
// empty. The cast is needed because tolower is undefined for negative char values.
std::string currentAccountForInputWords() {
  std::string id = NRConfig::unOfCurrentUser().value_or("");
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return id;
}

}  // namespace

NRPrivateMessageIndexManage::SessionRef NRPrivateMessageIndexManage::getSessionManageWithHostId(
    const NROptString& accountId) {
  if (!accountId) return nullptr;
  // Partner ids are compared in upper case, so "ab1" and "AB1" lead to the same manager.
  const std::string key = nr_private_msg::upper(*accountId);
  auto it = sessionManageDic_.find(key);
  if (it != sessionManageDic_.end()) return it->second;
  auto session = NRPrivateMessageSessionManage::initWithHostId(
      key, std::static_pointer_cast<NRPrivateMessageIndexManage>(shared_from_this()));
  const std::string account = currentAccountForInputWords();
  // Remembers whose conversations these are when the first one enters. resetManage files the held
  // words under this account, because the current user may have changed by the time it runs.
  if (sessionManageDic_.empty()) sessionsAccount_ = account;
  auto& held = inputWordsHeldOverAccounts();
  if (auto h = held.find({account, key}); h != held.end()) {
    // Moved out and erased, so the words are given back once; if they still cannot be stored, the
    // next resetManage sets them aside again from the manager.
    session->holdInputText(std::move(h->second));
    held.erase(h);
  }
  auto& pictures = picturesHeldOverAccounts();
  if (auto h = pictures.find({account, key}); h != pictures.end()) {
    session->holdPictures(std::move(h->second));
    pictures.erase(h);
  }
  // Entered only now, since the test for an empty dictionary above must not see the new manager.
  sessionManageDic_[key] = session;
  return session;
}

NRPrivateMessageIndexManage::SessionRef NRPrivateMessageIndexManage::getSessionManageWithSimpleAcct(
    const std::shared_ptr<NRDataSimpleAccount>& account) {
  if (!account) return nullptr;
  auto session = getSessionManageWithHostId(account->accountId());
  // Done on each call, so a manager that already exists gets the newer account details too.
  if (session) session->setSimpleAcctInfoForCurAcct(account);
  return session;
}

std::int32_t NRPrivateMessageIndexManage::getSessionDataCountWithHostId(const NROptString& hostId) {
  // Even asking for the count creates the conversation's manager if there is none; 0 without a
  // manager comes only from a missing id. The forwarding methods below work the same way.
  auto session = getSessionManageWithHostId(hostId);
  return session ? session->getCount() : 0;
}

std::int32_t NRPrivateMessageIndexManage::loadCacheSessionData(std::int32_t count, const NROptString& hostId,
                                                               const pf::core::ObjectRef& context) {
  auto session = getSessionManageWithHostId(hostId);
  return session ? session->loadCacheData(count, context) : 0;
}

NRPrivateMessageIndexManage::Handler NRPrivateMessageIndexManage::getMoreSessionData(
    std::int32_t pageSize, const NROptString& hostId, const pf::core::ObjectRef& context) {
  auto session = getSessionManageWithHostId(hostId);
  return session ? session->getMoreData(pageSize, context) : nullptr;
}

NRPrivateMessageIndexManage::Handler NRPrivateMessageIndexManage::refreshSessionData(
    std::int32_t pageSize, const NROptString& hostId, const pf::core::ObjectRef& context) {
  auto session = getSessionManageWithHostId(hostId);
  return session ? session->refreshData(pageSize, context) : nullptr;
}

bool NRPrivateMessageIndexManage::isCanRefreshSessionData(const NROptString& hostId) {
  auto session = getSessionManageWithHostId(hostId);
  return session && session->isCanRefresh();
}

void NRPrivateMessageIndexManage::updateSessionManageDict() {
  const std::int32_t count = caches()->numbersOfMsgRecordOfDataSourceForMainPage();
  for (std::int32_t i = 0; i < count; ++i) {
    auto record = caches()->msgRecordForCurIndexMainPage(i);
    if (!record || !record->privateUser() || !record->privateUser()->simpleAccount()) continue;
    // Called for its side effect: a row whose partner has no manager yet gets one, together with
    // any words or pictures held for it. Rows without an account are passed over.
    getSessionManageWithHostId(record->privateUser()->simpleAccount()->accountId());
  }
}

int NRPrivateMessageIndexManage::removeSessionByAccoundId(const NROptString& accountId) {
  if (!accountId) return kNRStoreOk;
  // Only the cached row goes. The conversation's manager stays in the dictionary, where
  // deleteFinished can still tell it the outcome.
  return caches()->removeRecordForMainPage(nr_private_msg::upper(*accountId));
}

// ---- Delegates and lifecycle ---------------------------------------------------------------

void NRPrivateMessageIndexManage::setEngineDelegate(const NRMessageEngineDelegateRef& delegate) {
  if (!delegate) return;
  // Removing first keeps a delegate from being called twice; registering again moves it to the end
  // of the order.
  removeEngineDelegate(delegate);
  deleagateArray_.push_back(delegate);
}

void NRPrivateMessageIndexManage::removeEngineDelegate(const NRMessageEngineDelegateRef& delegate) {
  deleagateArray_.erase(std::remove_if(deleagateArray_.begin(), deleagateArray_.end(),
                                       [&](const auto& w) {
                                         auto d = w.lock();
                                         // Entries whose delegate is gone are swept out on the
                                         // same pass, so the list does not grow with dead screens.
                                         return !d || d == delegate;
                                       }),
                        deleagateArray_.end());
}

void NRPrivateMessageIndexManage::notifyReloadDataForMainPage() {
  report([](NRMessageEngineDelegate& d) {
    if (d.respondsToDataSourceNeedReload()) d.dataSourceNeedReload(0);
  });
}

void NRPrivateMessageIndexManage::didBecomeActive() {
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForPrivateMsgBackBackground);
}

// Losing the active state is treated as entering the background: both post the same notification,
// so its observers must bear hearing it twice in a row.
void NRPrivateMessageIndexManage::didResignActive() { didEnterBackGround(); }

void NRPrivateMessageIndexManage::didEnterBackGround() {
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForPrivateMsgEnterBackground);
}

void NRPrivateMessageIndexManage::resetManage() {
  // Runs before the dictionary is cleared, as the managers hold the only copy this class can reach
  // of what the store refused.
  for (const auto& [key, session] : sessionManageDic_) {
    if (session && session->heldInputText()) inputWordsHeldOverAccounts()[{sessionsAccount_, key}] = *session->heldInputText();
    if (session && !session->heldPictures().empty()) {
      auto& held = picturesHeldOverAccounts()[{sessionsAccount_, key}];
      // Merged by serial: pictures set aside earlier for the same conversation stay, and one with
      // the same serial is replaced. The input words above are replaced as a whole.
      for (const auto& [serial, data] : session->heldPictures()) held[serial] = data;
    }
  }
  sessionManageDic_.clear();
  toldDeletionNotStored_.clear();
  delegate_.reset();
  // While loading is still under way the messages are incomplete; the notification observed in
  // start() asks the question then.
  if (!caches()->isLoadingLocalData()) askAboutUnansweredSends();
}

void NRPrivateMessageIndexManage::askAboutUnansweredSends() {
  auto cache = caches();
  for (const auto& partner : cache->accountIdSetForMainPage()) {
    const std::string key = nr_private_msg::upper(partner);
    auto cacher = cache->existingPrivateMsgCacherForSessionPage(key);
    auto records = cacher ? cacher->allMsgRecords() : nullptr;
    if (!records) continue;
    // Checked before the manager is fetched, so that conversations with no send in progress do not
    // get one created just for this.
    const bool sending = std::any_of(records->begin(), records->end(), [](const auto& r) {
      return r && r->msgState() == nr_private_msg::kStateSending;
    });
    if (!sending) continue;
    // After resetManage the dictionary is empty, so this can create the first manager of the new
    // account, which sets sessionsAccount_ and gives back held words and pictures.
    if (auto session = getSessionManageWithHostId(key)) session->askAboutUnansweredSends();
  }
}
