// One conversation with one partner: making the manager, its delegates, the
// paged message list and its answers, and the texts of refused sends.
// Sending and resending are in NRPrivateMessageSessionManageSend.cpp,
// deleting in NRPrivateMessageSessionManageDelete.cpp.
#include "private_messages/NRPrivateMessageSessionManage.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PrivateMessageRecords.h"
#include "logic/NRRichMediaUploadManager.h"
#include "logic/NRRichMediaUploader.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages/NRPrivateMessageNames.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRLookOnlyRead.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/YLPrivateMessageSessionLayOut.h"
#include "storage/NRPrivateMsgCacher.h"
#include "storage/NRUnityCacheManager.h"
#include "session/PrivateMessageRules.h"
#include "session/SessionManageSupport.h"
#include "storage/StoreResult.h"

using namespace nr_private_msg;

namespace {

constexpr std::int64_t kMaxIdInPrivateMessageSessionManage = std::numeric_limits<std::int64_t>::max();
// The largest 32-bit signed value, so the casts to int32 in the requests below leave it unchanged.
constexpr std::int64_t kMaxTimeInPrivateMessageSessionManage = 2147483647;

}  // namespace

std::shared_ptr<NRPrivateMessageSessionManage> NRPrivateMessageSessionManage::initWithHostId(
    const std::string& accountId, const std::shared_ptr<NRPrivateMessageIndexManage>& owner) {
  // Construction takes two steps because start() calls shared_from_this, which works only once a
  // shared pointer owns the object.
  std::shared_ptr<NRPrivateMessageSessionManage> m(new NRPrivateMessageSessionManage(accountId, owner));
  m->start();
  return m;
}

NRPrivateMessageSessionManage::NRPrivateMessageSessionManage(const std::string& accountId,
                                                             const std::shared_ptr<NRPrivateMessageIndexManage>& owner)
    : hostId_(upper(accountId)), accountId_(accountId), owner_(owner) {}

NRPrivateMessageSessionManage::~NRPrivateMessageSessionManage() {
  // The observers were registered under this object's raw address, so they must be gone before
  // another object can take that address.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (inputRetry_) inputRetry_->invalidate();
  if (unansweredRetry_) unansweredRetry_->invalidate();
}

// The host id in front keeps conversations apart: for an account id "ab" the name begins with
// "AB_", so the list answers of another conversation do not arrive here.
std::string NRPrivateMessageSessionManage::sessionNotificationName() const {
  return hostId_ + "_" + kNotificationForPrivateMsgSession;
}

std::string NRPrivateMessageSessionManage::sendNotificationName() const {
  return hostId_ + "_" + kNotificationForSendPrivateMsg;
}

void NRPrivateMessageSessionManage::start() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The observers hold a weak pointer, so a registration does not keep the manager alive, and a
  // notification that comes after its end is ignored.
  std::weak_ptr<NRPrivateMessageSessionManage> weak =
      std::static_pointer_cast<NRPrivateMessageSessionManage>(shared_from_this());
  const void* key = static_cast<const void*>(this);
  auto observe = [&](const std::string& name, void (NRPrivateMessageSessionManage::*method)(const pf::core::Notification&)) {
    center.addObserver(key, name, [weak, method](const pf::core::Notification& n) {
      if (auto self = weak.lock()) ((*self).*method)(n);
    });
  };
  observe(sessionNotificationName(), &NRPrivateMessageSessionManage::processNotification);
  observe(sendNotificationName(), &NRPrivateMessageSessionManage::sendPrivateMsgNotification);
  // From here on the names carry no host id: every conversation's manager receives these
  // notifications.
  observe(kNotificationForUIOfMsgPicUpload, &NRPrivateMessageSessionManage::uploadPicNotification);
  observe(kNotificationOfPostMsg, &NRPrivateMessageSessionManage::sendMediaMsgFinish);
  observe(kNotificationOfUploadMsgPicProgress, &NRPrivateMessageSessionManage::mediaTransferNotify);
  center.addObserver(key, kAllRequestCancelled, [weak](const pf::core::Notification&) {
    if (auto self = weak.lock()) self->allRequestsCancelled();
  });
}

void NRPrivateMessageSessionManage::setEngineDelegate(const NRPrivateMsgEngineDelegateRef& delegate) {
  if (!delegate) return;
  // Removing first keeps a delegate that registers twice from being called twice. It also moves
  // that delegate to the end of the calling order.
  removeEngineDelegate(delegate);
  delegateArray_.push_back(delegate);
}

// Besides the given delegate this sweeps out those whose objects are gone, since the array holds
// weak references.
void NRPrivateMessageSessionManage::removeEngineDelegate(const NRPrivateMsgEngineDelegateRef& delegate) {
  delegateArray_.erase(std::remove_if(delegateArray_.begin(), delegateArray_.end(),
                                      [&](const auto& w) {
                                        auto d = w.lock();
                                        return !d || d == delegate;
                                      }),
                       delegateArray_.end());
}

// Copies the conversation's newest message, at cache index 0, to its entry on the main page. An
// empty conversation changes nothing there and counts as success; otherwise the store's result is
// returned.
int NRPrivateMessageSessionManage::showNewestOnList() {
  auto cache = cachesInPrivateMessageSessionManage();
  auto newest = cache->msgRecordForCurIndexSessionPage(0, hostId_);
  if (!newest || !newest->messageRecord()) return kNRStoreOk;
  return cache->updateMsgRecordAndDataForMainPage(
      newest, cache->msgDataForMsgIdOfSessionPage(newest->messageRecord()->msgId(), hostId_), hostId_);
}

void NRPrivateMessageSessionManage::notifyOwner() {
  if (auto owner = owner_.lock()) owner->notifyReloadDataForMainPage();
}

// ---- Reading ------------------------------------------------------------------------------

std::int32_t NRPrivateMessageSessionManage::getCount() {
  return cachesInPrivateMessageSessionManage()->numbersOfMsgRecordOfDataSourceForSessionPage(hostId_);
}

// Rows run from oldest to newest while the cache counts from the newest. With five messages, row 0
// reads cache index 4 and row 4 reads index 0. A row out of range gives null.
std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMessageSessionManage::getPrivateMessageByIndex(std::int32_t row) {
  const std::int32_t count = getCount();
  if (row < 0 || row >= count) return nullptr;
  return cachesInPrivateMessageSessionManage()->msgRecordForCurIndexSessionPage(count - 1 - row, hostId_);
}

// Compares the messages in view with all those held for the conversation: 20 in view out of 50
// held means more can be shown without asking the service.
bool NRPrivateMessageSessionManage::holdsMoreThanShown() {
  auto cache = cachesInPrivateMessageSessionManage();
  return cache->numbersOfMsgRecordOfDataSourceForSessionPage(hostId_) < cache->totalMsgRecordCntForSessionPage(hostId_);
}

std::int32_t NRPrivateMessageSessionManage::loadCacheData(std::int32_t count, const pf::core::ObjectRef&) {
  cachesInPrivateMessageSessionManage()->loadFirstPageMsgForSessionPage(count, hostId_);
  return getCount();
}

NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::refreshData(std::int32_t pageSize,
                                                                                 const pf::core::ObjectRef& context) {
  // The page is to reach the newest message of the service held here, in
  // view or not (the conversation may be asked before it is shown): the
  // service says whether it did, and a page that did not leaves a gap.
  if (auto record = cachesInPrivateMessageSessionManage()->newestReceivedMsgRecordOfSessionPage(hostId_))
    return getMsgListWithNavigation(0, pageSize, kMaxTimeInPrivateMessageSessionManage, kMaxIdInPrivateMessageSessionManage, record->messageRecord()->msgId(),
                                    record->messageRecord()->time(), context);
  // With no received message held there is nothing to reach, so the end references take the
  // maximum values too.
  return getMsgListWithNavigation(0, pageSize, kMaxTimeInPrivateMessageSessionManage, kMaxIdInPrivateMessageSessionManage, kMaxIdInPrivateMessageSessionManage, static_cast<std::int32_t>(kMaxTimeInPrivateMessageSessionManage), context);
}

// Asks for the page older than the last message in view, using its time and id as the starting
// reference. Null means that no request was made, so no answer will follow.
NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::getMoreData(std::int32_t pageSize,
                                                                                 const pf::core::ObjectRef& context) {
  // An empty list has no message to start from, so this becomes the same request as a first
  // refresh.
  if (getCount() <= 0)
    return getMsgListWithNavigation(0, pageSize, kMaxTimeInPrivateMessageSessionManage, kMaxIdInPrivateMessageSessionManage, kMaxIdInPrivateMessageSessionManage, static_cast<std::int32_t>(kMaxTimeInPrivateMessageSessionManage), context);
  auto last = cachesInPrivateMessageSessionManage()->lastMsgRecordForDataSourceSessionPage(hostId_);
  if (!last || !last->messageRecord()) return nullptr;
  const auto& message = last->messageRecord();
  return getMsgListWithNavigation(1, pageSize, message->time(), message->msgId(), kMaxIdInPrivateMessageSessionManage,
                                  static_cast<std::int32_t>(kMaxTimeInPrivateMessageSessionManage), context);
}

void NRPrivateMessageSessionManage::cancelRequest(const Handler& handler) {
  if (!handler) return;
  // Moves the entries of this handler to the end and keeps the order of the others. deletionEnded
  // has to run before the erase, because it takes its ids from the request stored in the entry.
  const auto cancelled = std::stable_partition(pending_.begin(), pending_.end(),
                                               [&](const auto& p) { return p.second.lock() != handler; });
  for (auto it = cancelled; it != pending_.end(); ++it) deletionEnded(deletionIds(it->first));
  pending_.erase(cancelled, pending_.end());
  NRHandlerQueue::sharedInstance()->cancelRequest(handler);
}

// Builds and queues every list request of this class. Navigation 0 asks for the newest page and 1
// for messages older than the reference. The answer comes back through sessionNotificationName()
// to processNotification.
NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::getMsgListWithNavigation(
    std::uint8_t navigation, std::int32_t pageSize, std::int64_t refTime, std::int64_t refMsgId, std::int64_t refEndId,
    std::int32_t refEndTime, const pf::core::ObjectRef& context) {
  auto request = std::make_shared<NRGetPrivateMsgListRequest>();
  request->setMsgType(NRGetPrivateMsgListHandler::kMsgTypeSessionPage);
  request->setNavigation(navigation);
  request->setPageSize(pageSize);
  request->setRefTime(static_cast<std::int32_t>(static_cast<std::uint32_t>(refTime)));
  request->setRefMsgId(refMsgId);
  request->setRefEndId(refEndId);
  request->setRefEndTime(refEndTime);
  request->setHostId(hostId_);
  request->setPriority(500);
  request->setNotificationName(sessionNotificationName());
  request->setNeedErrorDeal(false);
  request->setMaxRetryCount(1);
  request->setContext(context);
  auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
  // Only a request recorded here has its answer processed; processNotification drops the answer to
  // any other. The handler is held weakly, so this list does not prolong its life.
  if (handler) pending_.emplace_back(request, handler);
  return handler;
}

// Delegates first get refreshDataFinish with the result 1000 and no new messages, then the error
// code. Sends still without an answer are asked about again later, as this page could not settle
// them.
void NRPrivateMessageSessionManage::sessionListFailed(std::int32_t code) {
  report([](NRPrivateMsgEngineDelegate& d) { d.refreshDataFinish(0, 1000, 0, 255, nullptr); });
  report([code](NRPrivateMsgEngineDelegate& d) { d.systemError(code); });
  scheduleUnansweredRetry();
}

void NRPrivateMessageSessionManage::processNotification(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  if (!response) return;  // cannot be matched to a request
  // Requests are matched by identity, not by content, so two equal requests keep their own
  // answers.
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.first == response->request(); });
  if (it == pending_.end()) return;
  // Erased before the answer is handled: a second answer to the same request finds nothing, and
  // isReadingForUnanswered no longer counts this one as under way.
  pending_.erase(it);
  // This comes before the error checks because a look-only read was not asked for by a delegate:
  // its failure must lead to a later retry, not to a finished refresh or an error shown.
  if (isLookOnly(response->request())) {
    unansweredPageRead(response);
    return;
  }

  // A failed try may be answered by a plain response (the transport's, or an
  // answer that could not be read after a refused one): it ends the refresh
  // all the same.
  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    sessionListFailed(envelopeFailure(*response));
    return;
  }
  auto list = std::dynamic_pointer_cast<NRGetPrivateMsgListResponse>(response);
  auto request = std::dynamic_pointer_cast<NRGetPrivateMsgListRequest>(response->request());
  if (!list || !request) {
    report([](NRPrivateMsgEngineDelegate& d) { d.systemError(kServerError); });
    return;
  }
  const std::int32_t ret = list->ret();
  const std::int8_t hasNext = static_cast<std::int8_t>(list->hasNext());
  const std::uint8_t isShield = list->isShield();
  const auto context = request->context();
  auto cache = cachesInPrivateMessageSessionManage();
  if (request->navigation() == 1) {
    std::int32_t count = 0;
    std::int32_t height = 0;
    if (ret == 0) {
      const auto added = cache->msgRecordListOfNewAddForGetMoreForSessionPage(hostId_);
      auto config = NRConfig::sharedInstance();
      const std::int32_t width = config ? config->viewWidth() : 0;
      const float fontSize = config ? static_cast<float>(config->msgFontSize()) : 0.f;
      const float refFontSize = config ? static_cast<float>(config->refMsgFontSize()) : 0.f;
      if (added) {
        count = static_cast<std::int32_t>(added->size());
        for (const auto& record : *added) {
          auto layout = YLPrivateMessageSessionLayOut::initWithPrivateMessage(record);
          layout->layoutWithViewWidth(width, fontSize, refFontSize);
          // The sum is cut to a whole number after each record, not once at the end. If two
          // layouts were 40.5 high each, the result would be 80, not 81.
          height = static_cast<std::int32_t>(height + layout->viewSize().height);
        }
      }
    }
    // Sent for a refused answer as well, then with height 0, and before getMoreDataFinish, so the
    // list has been told to reload by the time the request is reported as finished.
    report([height](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(height); });
    if (count > 0) {
      showNewestOnList();
      notifyOwner();
    }
    report([&](NRPrivateMsgEngineDelegate& d) { d.getMoreDataFinish(hasNext, ret, count, isShield, context); });
  } else if (request->navigation() == 0) {
    // Delegates of a refresh learn whether the cache holds more than is in view, read before the
    // steps below remove anything. The service's own hasNext is kept in newestPageSaidMore_
    // instead.
    const std::int8_t more = holdsMoreThanShown();
    std::int32_t count = 0;
    if (ret == 0) newestPageSaidMore_ = hasNext != 0;
    // The service answered for the sends whose answer never came: those it
    // lists stood in already (the merge), the others failed.
    if (ret == 0)
      settleUnansweredSends(*list, true);
    else
      scheduleUnansweredRetry();
    // Only an accepted answer may be compared with the messages held: a refused one with an empty
    // list would look like a conversation emptied elsewhere.
    if (ret == 0 && dropMessagesDeletedElsewhere(*list) > 0) {
      notifyOwner();
      report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
    }
    if (ret == 0) {
      count = list->retNewMsgCnt();
      if (count < 1) {
        cache->updateUnredMsgCntForMsgRecordOfMainPage(0, hostId_);
        notifyOwner();
      } else {
        // The newest of the conversation, not of the answer: a message of
        // this device that failed or is being sent may be newer.
        showNewestOnList();
        // Follows showNewestOnList, which rewrites the main page entry, so that zero is the last
        // unread count written.
        cache->updateUnredMsgCntForMsgRecordOfMainPage(0, hostId_);
        notifyOwner();
        report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(NRPrivateMsgEngineDelegate::kNewestEndChanged); });
      }
    }
    report([&](NRPrivateMsgEngineDelegate& d) { d.refreshDataFinish(more, ret, count, isShield, context); });
  }
}

std::int32_t NRPrivateMessageSessionManage::dropMessagesDeletedElsewhere(const NRGetPrivateMsgListResponse& page) {
  // The newest page of the conversation as the server keeps it for this
  // account: what it no longer lists down to its oldest message (to the
  // start, when nothing older is left) was deleted by another client.
  std::set<std::int64_t> answered;
  // The lower bound of the comparison; without a value it reaches back to the start. If the page
  // lists 90, 95 and 100 and more is left, a held 92 counts as deleted but 85 does not. If nothing
  // is left, the bound is cleared and 85 counts as deleted too.
  std::optional<std::int64_t> oldest;
  for (const auto& pm : page.privateMsgList()) {
    if (!pm || !pm->message()) continue;
    const auto id = pm->message()->messageId();
    answered.insert(id);
    if (!oldest || id < *oldest) oldest = id;
  }
  if (page.hasNext() != 0) {
    if (!oldest) return 0;  // an empty page that says more is left says nothing
  } else {
    oldest.reset();
  }
  return cachesInPrivateMessageSessionManage()->removeMsgsGoneFromServerForSessionPage(hostId_, answered, oldest);
}

// ---- Error texts -------------------------------------------------------------------------------

std::string NRPrivateMessageSessionManage::errorTextForCode(std::int32_t code) {
  // A code not listed gives an empty text, which errCodeProcess takes as nothing to tell the user.
  switch (code) {
    case 4: return pf::core::Bundle::mainBundle()->localizedStringForKey("str_msg_sensitive_words");
    case 5: return "两个人的关系不存在!";
    case 7: return "请求参数填写错误!";
    case 8: return "发表的内容过长!";
    case 9: return "发表的内容中含有垃圾信息和恶意链接!";
    case 10: return pf::core::Bundle::mainBundle()->localizedStringForKey("str_msg_send_frequently");
    case 13: return "重复发送!";
    default: return {};
  }
}

void NRPrivateMessageSessionManage::errCodeProcess(std::int32_t code) {
  const std::string text = errorTextForCode(code);
  if (text.empty()) return;
  pf::core::NotificationCenter::defaultCenter().post(
      kNotificationForPrivateMsgSendErrNotify, pf::core::Value(),
      pf::core::Value(pf::core::Dictionary{{kKeyOfErrMessageContent, pf::core::Value(text)}}));
}

// ---- The input's words ------------------------------------------------------------------

std::string NRPrivateMessageSessionManage::loadInputText() const {
  // Words the store refused are newer than what it still holds, so they come first. Without them
  // or a stored mode the result is an empty string.
  if (unwrittenInputText_) return *unwrittenInputText_;
  auto mode = cachesInPrivateMessageSessionManage()->loadPrivateMsgSessionMode(hostId_);
  return mode ? mode->textContent().value_or(std::string()) : std::string();
}

int NRPrivateMessageSessionManage::retryInputText() {
  if (!unwrittenInputText_) return kNRStoreOk;
  // A copy, because saveInputText takes its argument by reference and resets the very optional
  // these words live in.
  const std::string held = *unwrittenInputText_;
  return saveInputText(held);
}

// Writes the input's words for this conversation. When the store refuses, they stay in
// unwrittenInputText_, where loadInputText finds them, and a timer tries again; a later successful
// save clears them, so an old text cannot overwrite a newer one.
int NRPrivateMessageSessionManage::saveInputText(const std::string& text) {
  NRDataPrivateMsgSessionMode mode;
  mode.setTextContent(text);
  const int result = cachesInPrivateMessageSessionManage()->savePrivateMsgSessionMode(hostId_, mode);
  if (result == kNRStoreOk) {
    unwrittenInputText_.reset();
  } else {
    unwrittenInputText_ = text;
    scheduleInputRetry();
  }
  return result;
}

void NRPrivateMessageSessionManage::scheduleInputRetry() {
  // One timer at a time is enough: it writes whatever words are held when it fires, not those held
  // when it was set.
  if (inputRetry_ || !unwrittenInputText_) return;
  std::weak_ptr<NRPrivateMessageSessionManage> weak =
      std::static_pointer_cast<NRPrivateMessageSessionManage>(weak_from_this().lock());
  // weak_from_this gives an empty pointer where shared_from_this would throw, so an object no
  // longer owned by anyone just sets no timer.
  if (weak.expired()) return;
  inputRetry_ = pf::core::Timer::scheduled(kInputRetrySeconds, false, [weak](pf::core::Timer&) {
    auto self = weak.lock();
    if (!self) return;
    // Must come before the retry, since scheduleInputRetry does nothing while a timer is still
    // recorded and a second refusal would then end the tries.
    self->inputRetry_.reset();
    // Only the conversation's manager of the account now current writes: one
    // its owner let go at an account change has handed its words over.
    if (!self->isOwnersSession()) return;
    self->retryInputText();  // schedules the next try while still refused
  });
}

bool NRPrivateMessageSessionManage::isOwnersSession() {
  auto owner = owner_.lock();
  if (!owner) return false;
  const auto& sessions = owner->sessionManageDic();
  const auto it = sessions.find(hostId_);
  // The entry has to be this very object: after an account change the owner may hold another
  // manager under the same host id.
  return it != sessions.end() && it->second.get() == this;
}

// ---- Sends whose answer never came ---------------------------------------------------------

std::vector<std::shared_ptr<NRDataPrivateMsgRecord>> NRPrivateMessageSessionManage::unansweredSends() {
  // Collects the records marked as sending that nothing is working on any more, such as those left
  // over from an earlier run of the app. It only reads the cacher that already exists, and the
  // result is empty when there is none.
  std::vector<std::shared_ptr<NRDataPrivateMsgRecord>> out;
  auto cacher = cachesInPrivateMessageSessionManage()->existingPrivateMsgCacherForSessionPage(hostId_);
  auto records = cacher ? cacher->allMsgRecords() : nullptr;
  if (!records) return out;
  // Serials of sends still in progress, whether their picture is uploading or their post is on its
  // way. These must not be judged by a page, as the service may not have them yet.
  std::set<std::int64_t> carried(upLoadImageCache_.begin(), upLoadImageCache_.end());
  for (const auto& [request, serial] : postsInFlight_) carried.insert(serial);
  for (const auto& record : *records) {
    if (!record || record->msgState() != kStateSending || !record->messageRecord()) continue;
    // A record read back from the store carries its serial as its message id.
    const std::int64_t serial = record->serialId() >= 0 ? record->serialId() : record->messageRecord()->msgId();
    if (!carried.count(serial)) out.push_back(record);
  }
  return out;
}

// True while a newest page or a look-only page is awaited, since the answer to either settles the
// unanswered sends. An ordinary request for older messages does not count.
bool NRPrivateMessageSessionManage::isReadingForUnanswered() const {
  return std::any_of(pending_.begin(), pending_.end(), [](const auto& p) {
    auto list = std::dynamic_pointer_cast<NRGetPrivateMsgListRequest>(p.first);
    return list && (list->navigation() == 0 || isLookOnly(list));
  });
}

void NRPrivateMessageSessionManage::askAboutUnansweredSends() {
  if (unansweredSends().empty() || isReadingForUnanswered()) return;  // its answer settles them
  // No handler means no answer will ever come, so the timer has to take over.
  if (!refreshData(kUnansweredPageSize, nullptr)) scheduleUnansweredRetry();
}

void NRPrivateMessageSessionManage::unansweredPageRead(const std::shared_ptr<NRBaseResponse>& response) {
  auto page = std::dynamic_pointer_cast<NRGetPrivateMsgListResponse>(response);
  if (!page || response->commomErrorType() != 0 || response->iRet() != 0 || page->ret() != 0) {
    // Not answered: still being sent, asked again later from the newest page.
    scheduleUnansweredRetry();
    return;
  }
  // Passing false marks the page as an older one, whose messages have not been merged into the
  // conversation.
  settleUnansweredSends(*page, false);
}

// Decides each unanswered send from one page of the service. A matching copy on an older page
// replaces it, a page reaching far enough back without one makes it failed, and otherwise the next
// older page is asked for.
void NRPrivateMessageSessionManage::settleUnansweredSends(const NRGetPrivateMsgListResponse& page, bool newest) {
  // A check already reading older pages settles them when it ends.
  if (newest && std::any_of(pending_.begin(), pending_.end(), [](const auto& p) { return isLookOnly(p.first); }))
    return;
  const auto unanswered = unansweredSends();
  if (unanswered.empty()) return;
  auto cache = cachesInPrivateMessageSessionManage();
  auto cacher = cache->existingPrivateMsgCacherForSessionPage(hostId_);
  const auto held = cacher ? cacher->allMsgData() : nullptr;
  const auto records = cacher ? cacher->allMsgRecords() : nullptr;
  const auto serialOf = [](const NRDataPrivateMsgRecord& r) {
    return r.serialId() >= 0 ? r.serialId() : r.messageRecord()->msgId();
  };
  // The local message of a send (its message id is its serial), and the ids
  // of the service's messages the conversation holds already.
  std::map<std::int64_t, std::shared_ptr<NRDataPrivateMessage>> local;
  std::set<std::int64_t> heldIds;
  if (held) {
    for (const auto& pm : *held) {
      if (!pm || !pm->message()) continue;
      // Messages being sent are kept by serial to be compared with the page. The ids of all others
      // go to heldIds, so a message already in the conversation cannot be taken for the copy of
      // another send.
      if (pm->msgState() == kStateSending) local[pm->message()->messageId()] = pm;
      else heldIds.insert(pm->message()->messageId());
    }
  }
  // Where the page reaches: its oldest message, or the conversation's start.
  std::shared_ptr<NRDataMessage> oldest;
  for (const auto& pm : page.privateMsgList()) {
    if (!pm || !pm->message()) continue;
    // Messages of the same second are told apart by their id, the lower one being the older.
    if (!oldest || pm->message()->time() < oldest->time() ||
        (pm->message()->time() == oldest->time() && pm->message()->messageId() < oldest->messageId()))
      oldest = pm->message();
  }
  // An older page that brings nothing older than the one before it ends the
  // look as the conversation's start does (it would be asked for again and again).
  bool reachedStart = page.hasNext() == 0;
  if (!newest) {
    auto asked = std::dynamic_pointer_cast<NRGetPrivateMsgListRequest>(page.request());
    // A page asked for before time 1000 and id 50 whose oldest message is again 1000 and 50
    // brought nothing older and ends the look; 1000 and 49 would let it go on.
    reachedStart = reachedStart || !oldest || !asked || oldest->time() > asked->refTime() ||
                   (oldest->time() == asked->refTime() && oldest->messageId() >= asked->refMsgId());
  }
  // Each service message can stand for one send only. When the same words were sent twice and the
  // page holds one copy, the first send takes it and the second is judged further.
  std::set<std::int64_t> used;
  std::set<std::int32_t> positions;
  std::set<std::int64_t> dropped;
  bool failed = false;
  bool lookFurther = false;
  for (const auto& record : unanswered) {
    const std::int64_t serial = serialOf(*record);
    const auto mine = local.find(serial);
    // The newest page's copies took the place of their messages in its merge.
    if (!newest && mine != local.end()) {
      const auto copy = std::find_if(page.privateMsgList().begin(), page.privateMsgList().end(), [&](const auto& pm) {
        return pm && pm->message() && pm->msgBox() == kBoxSent && !isLocalState(pm->msgState()) &&
               !used.count(pm->message()->messageId()) && !heldIds.count(pm->message()->messageId()) &&
               NRPrivateMsgCacher::isServiceCopyOf(*pm, *mine->second);
      });
      if (copy != page.privateMsgList().end()) {
        used.insert((*copy)->message()->messageId());
        dropped.insert(serial);
        if (records)
          for (std::size_t i = 0; i < records->size(); ++i)
            if ((*records)[i] == record) positions.insert(static_cast<std::int32_t>(i));
        continue;
      }
    }
    const std::int32_t time = record->messageRecord()->time();
    // The page must reach further back than the send by more than the slack, as the two clocks may
    // differ. With a slack of 60 and a send at 1000, an oldest message at 930 proves it absent,
    // while one at 950 does not.
    if (reachedStart || (oldest && oldest->time() < time - kUnansweredClockSlackSeconds)) {
      // A record read back from the store may have no serial of its own, so the one derived from
      // its message id is set before it is marked.
      record->setSerialId(serial);
      markFailed(record, serial, kStateFailed);
      failed = true;
    } else {
      lookFurther = true;
    }
  }
  if (!dropped.empty()) {
    // The service's copy stands for each: it shows with the page that holds it.
    const int result = cache->removeMsgRecordAndDataForSessionPage(positions, hostId_, dropped);
    showNewestOnList();
    notifyOwner();
    tellIfNotStored(result, *dropped.begin());
  }
  if (lookFurther) {
    // Continues from the oldest message of this page. The NRLookOnlyRead context marks the
    // request, so its answer returns here through unansweredPageRead and the search walks back
    // page by page. An empty page gives no starting point, and the timer tries again later.
    const bool asked = oldest && getMsgListWithNavigation(1, kUnansweredOlderPageSize, oldest->time(),
                                                          oldest->messageId(), kMaxIdInPrivateMessageSessionManage,
                                                          static_cast<std::int32_t>(kMaxTimeInPrivateMessageSessionManage),
                                                          std::make_shared<NRLookOnlyRead>());
    if (!asked) scheduleUnansweredRetry();
  }
  // One reload covers all the sends that failed or were replaced, after the cache has its final
  // content.
  if (failed || !dropped.empty()) report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
}

void NRPrivateMessageSessionManage::scheduleUnansweredRetry() {
  // Sets no second timer, and none once every send is settled, so the asking stops by itself.
  if (unansweredRetry_ || unansweredSends().empty()) return;
  std::weak_ptr<NRPrivateMessageSessionManage> weak =
      std::static_pointer_cast<NRPrivateMessageSessionManage>(weak_from_this().lock());
  if (weak.expired()) return;
  unansweredRetry_ = pf::core::Timer::scheduled(kUnansweredRetrySeconds, false, [weak](pf::core::Timer&) {
    auto self = weak.lock();
    if (!self) return;
    // Cleared first, so that askAboutUnansweredSends can set the next timer if its request is not
    // queued.
    self->unansweredRetry_.reset();
    // A manager let go at an account change asks nothing for the account now current.
    if (self->isOwnersSession()) self->askAboutUnansweredSends();
  });
}
