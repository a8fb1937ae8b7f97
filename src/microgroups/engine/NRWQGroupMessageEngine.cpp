/*
 * Keeps one message list of a group for one account and fetches its pages. The records are held
 * newest first; a count says how many from the top are visible, and a set of ids marks the records
 * below which messages are missing. A screen asks for a refresh or for more, the handler stores
 * the page here under the lock, and the notification that follows ends the request and tells the
 * screens that asked. One request is in flight at a time, and an answer to an earlier one is
 * ignored.
 */
#include "microgroups/NRWQGroupMessageEngine.h"

#include <algorithm>
#include <limits>
#include <set>

#include "../common/WQReplies.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHelper.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "storage/RefreshDrops.h"

namespace {

constexpr std::int64_t kLargestId = std::numeric_limits<std::int64_t>::max();
// The largest 32-bit value, though kept in 64 bits: the request's time field is 32 bits wide, so
// the cast in getMsgListWithNavigation() loses nothing.
constexpr std::int64_t kLargestTime = std::numeric_limits<std::int32_t>::max();

}  // namespace

NRWQGroupMessageEngine::NRWQGroupMessageEngine(std::int64_t wqId, std::uint8_t wqType, std::uint8_t msgType,
                                               std::uint8_t contentType, std::uint8_t subType)
    : wqId_(wqId), wqType_(wqType), msgType_(msgType), contentType_(contentType), subType_(subType) {
  // The account is read once, so the engine and its notification name stay bound to it. For group
  // 7 with types 1, 0 and 2 the name is the base followed by "_7_1_0_2_" and the account, or by
  // nothing more when there is none.
  account_ = NRConfig::unOfCurrentUser();
  notificationName_ = std::string(kNotificationBase) + "_" + std::to_string(wqId) + "_" + std::to_string(msgType) +
                      "_" + std::to_string(contentType) + "_" + std::to_string(subType) + "_" + account_.value_or("");
}

NRWQGroupMessageEngine::~NRWQGroupMessageEngine() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// Has to run once a shared_ptr owns the engine, as shared_from_this() needs one; the constructor
// is too early. The observers hold weak references, so being registered does not keep the engine
// alive.
void NRWQGroupMessageEngine::startObserving() {
  std::weak_ptr<NRWQGroupMessageEngine> weak = std::static_pointer_cast<NRWQGroupMessageEngine>(shared_from_this());
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(static_cast<const void*>(this), notificationName_, [weak](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->processNotification(n);
  });
  center.addObserver(static_cast<const void*>(this), kAllRequestCancelled, [weak](const pf::core::Notification&) {
    if (auto self = weak.lock()) self->allRequestsCancelled();
  });
}

// ---- Wiring -----------------------------------------------------------------------------

void NRWQGroupMessageEngine::setWQMessageEngine(const NRWQGroupMsgDelegateRef& delegate) { delegate_ = delegate; }

void NRWQGroupMessageEngine::removeWQMessageEngine(const NRWQGroupMsgDelegateRef& delegate) {
  // Only the screen registered last is cleared: the timeline and the group's
  // profile page share one engine, and the one that leaves must not silence
  // the other.
  auto current = delegate_.lock();
  if (!current || current == delegate) delegate_.reset();
}

NRWQGroupMsgDelegateRef NRWQGroupMessageEngine::delegate() const { return delegate_.lock(); }

// The live screens waiting for the answer, each listed once even if it asked twice. When all of
// them have gone, the current delegate is told instead, so a screen that took over the list still
// hears the outcome.
std::vector<NRWQGroupMsgDelegateRef> NRWQGroupMessageEngine::askers() const {
  std::vector<NRWQGroupMsgDelegateRef> live;
  for (const auto& weak : askers_) {
    auto asker = weak.lock();
    if (asker && std::find(live.begin(), live.end(), asker) == live.end()) live.push_back(asker);
  }
  if (live.empty())
    if (auto d = delegate()) live.push_back(d);
  return live;
}

void NRWQGroupMessageEngine::setWqInfo(const std::shared_ptr<NRDataWQSmpInf>& info) {
  std::lock_guard<std::mutex> g(mutex_);
  wqInfo_ = info;
}

std::shared_ptr<NRDataWQSmpInf> NRWQGroupMessageEngine::wqInfo() const {
  std::lock_guard<std::mutex> g(mutex_);
  return wqInfo_;
}

void NRWQGroupMessageEngine::setRequestContext(const std::shared_ptr<NRHandlerBase>& token) { requestContext_ = token; }

std::shared_ptr<NRHandlerBase> NRWQGroupMessageEngine::requestContext() const { return requestContext_; }

// ---- Requests ---------------------------------------------------------------------------

void NRWQGroupMessageEngine::cancelPending() {
  // The askers of a cancelled request are told nothing. With sent_ cleared, a late answer to it
  // finds no match in processNotification() and is dropped.
  if (requestContext_) NRHandlerQueue::sharedInstance()->cancelRequest(requestContext_);
  requestContext_.reset();
  sent_.reset();
  askers_.clear();
}

std::shared_ptr<NRHandlerBase> NRWQGroupMessageEngine::getMsgListWithNavigation(
    std::uint8_t navigation, std::int32_t pageSize, std::int64_t refTime, std::int64_t refMsgId, std::int64_t refEndId,
    std::int64_t refEndTime, const pf::core::ObjectRef& context) {
  auto request = std::make_shared<NRGetWQMsgListRequest>();
  request->setWqId(wqId_);
  request->setWqType(wqType_);
  request->setMsgType(msgType_);
  request->setContentType(contentType_);
  request->setSubType(subType_);
  request->setNavigation(navigation);
  request->setPageSize(pageSize);
  request->setRefTime(static_cast<std::int32_t>(refTime));
  request->setRefMsgId(refMsgId);
  request->setRefEndId(refEndId);
  request->setRefEndTime(static_cast<std::int32_t>(refEndTime));
  request->setContext(context);
  request->setPriority(kRequestPriority);
  request->setIsAllowDuplication(true);
  request->setNotificationName(notificationName_);
  // Recorded before the request is queued, so that an answer can be matched however early it
  // arrives.
  sent_ = request;
  askers_.push_back(delegate_);
  requestContext_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!requestContext_) {
    // No handler: the request ends here, reported on a later turn.
    std::weak_ptr<NRWQGroupMessageEngine> weak = std::static_pointer_cast<NRWQGroupMessageEngine>(shared_from_this());
    pf::core::performOnMainThread([weak, request] {
      auto self = weak.lock();
      // By this turn another request may have taken the place of this one; its askers must not be
      // told of a failure that is not theirs.
      if (!self || self->sent_ != request) return;
      const auto told = self->askers();
      self->sent_.reset();
      self->askers_.clear();
      for (const auto& d : told) d->systemError(kNRCommonErrorServer);
    });
  }
  return requestContext_;
}

std::shared_ptr<NRHandlerBase> NRWQGroupMessageEngine::refreshWQMsgList(const pf::core::ObjectRef& context) {
  // A refresh in flight answers this screen too: the other screen showing
  // the list is not left waiting for an answer that was cancelled.
  const auto inFlight = std::dynamic_pointer_cast<NRGetWQMsgListRequest>(sent_);
  // Joining needs the same context too, because the answer hands the context of the one request to
  // all askers. A refresh with another context cancels the first and starts anew.
  if (inFlight && inFlight->navigation() == 0 && requestContext_ && inFlight->context() == context) {
    askers_.push_back(delegate_);
    return requestContext_;
  }
  cancelPending();
  std::int64_t endId = kLargestId;
  std::int64_t endTime = 0;
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (numberOfWQMsgList_ != 0) {
      // The refresh runs from the newest possible message down to the first held one that the
      // service itself delivered. The user's own forged posts are skipped as end point: with a
      // forged 950 above 900 and 880, the end is 900. With nothing held the end stays at the
      // largest id, meaning no lower bound.
      if (auto first = firstNonForgedLocked()) {
        endId = first->msgId();
        endTime = first->time();
      }
    }
  }
  return getMsgListWithNavigation(0, kPageSize, kLargestTime, kLargestId, endId, endTime, context);
}

std::shared_ptr<NRHandlerBase> NRWQGroupMessageEngine::getMoreWQMsgList(const pf::core::ObjectRef& context) {
  cancelPending();
  std::shared_ptr<NRDataMsgRecord> last;
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (numberOfWQMsgList_ <= 0) return nullptr;
    // The reference is the last visible record, not the last held one. With 60 held and 20 visible
    // it is index 19, and the handler can then serve the next rows from those already held. The
    // zero end values are replaced by the handler if it has to go to the network.
    if (static_cast<std::size_t>(numberOfWQMsgList_) <= wqMsgList_.size()) last = wqMsgList_[numberOfWQMsgList_ - 1];
  }
  // A null return means that no request was made and no answer will come, though an earlier
  // request has been cancelled by now.
  if (!last) return nullptr;
  return getMsgListWithNavigation(1, kPageSize, last->time(), last->msgId(), 0, 0, context);
}

// ---- Answers ----------------------------------------------------------------------------

void NRWQGroupMessageEngine::processNotification(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  // A notification without a response cannot be matched to a request, so it counts as the failure
  // of the one in flight.
  if (!sent_) return;
  // Only the answer to the request in flight counts.
  if (response && response->request() != sent_) return;
  const auto request = std::static_pointer_cast<NRGetWQMsgListRequest>(sent_);
  // The askers are copied and the request state is cleared before any of them is called. A screen
  // may ask for the next page from within its callback, and clearing afterwards would wipe out
  // that new request.
  const auto told = askers();
  sent_.reset();
  askers_.clear();
  requestContext_.reset();
  if (!response) {
    for (const auto& d : told) d->systemError(kNRCommonErrorServer);
    return;
  }
  // Transport and envelope errors end in systemError(). A non-zero "ret" does not: it goes on to
  // the finish callbacks, which receive it as an argument, but without the change notification.
  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    for (const auto& d : told) d->systemError(nr_wq::failureCode(*response));
    return;
  }
  auto page = std::dynamic_pointer_cast<NRGetWQMsgListResponse>(response);
  if (!page) {
    for (const auto& d : told) d->systemError(kNRCommonErrorServer);
    return;
  }
  msgTotal_ = page->total();
  if (page->ret() == 0) {
    pf::core::Dictionary info;
    info[kWQMsgListRefreshedKey] = pf::core::Value(request->navigation() == 0);
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForWQMsgListChanged, pf::core::Value(wqId_),
                                                       pf::core::Value(std::move(info)));
  }
  for (const auto& d : told) {
    if (request->navigation() == 1)
      d->getMoreDataFinish(static_cast<std::int8_t>(page->hasNext()), page->ret(), page->refreshMsgCnt(), msgTotal_,
                           request->context());
    else
      d->refreshDataFinish(1, page->ret(), page->refreshMsgCnt(), msgTotal_, request->context());
  }
}

void NRWQGroupMessageEngine::allRequestsCancelled() {
  if (!sent_) return;
  std::weak_ptr<NRWQGroupMessageEngine> weak = std::static_pointer_cast<NRWQGroupMessageEngine>(shared_from_this());
  // The request is captured so that one started before this main-thread turn is not reported as
  // cancelled.
  pf::core::performOnMainThread([weak, sent = sent_] {
    auto self = weak.lock();
    if (!self || self->sent_ != sent) return;
    const auto told = self->askers();
    self->sent_.reset();
    self->askers_.clear();
    self->requestContext_.reset();
    for (const auto& d : told) d->systemError(kNRCommonErrorCancelled);
  });
}

// ---- Data source ------------------------------------------------------------------------

std::int32_t NRWQGroupMessageEngine::numbersOfMsgRecordForDataSource() const {
  std::lock_guard<std::mutex> g(mutex_);
  return numberOfWQMsgList_;
}

std::shared_ptr<NRDataMsgRecord> NRWQGroupMessageEngine::msgRecordForCurIndex(std::int32_t index) const {
  std::lock_guard<std::mutex> g(mutex_);
  // Rows held below the visible part are out of reach here, although they exist. The check against
  // the list's size covers a count that is still larger than the list.
  if (index < 0 || index >= numberOfWQMsgList_ || static_cast<std::size_t>(index) >= wqMsgList_.size()) return nullptr;
  return wqMsgList_[index];
}

// The caller holds the lock: mutex_ is not recursive, so locking again here would hang.
std::shared_ptr<NRDataMsgRecord> NRWQGroupMessageEngine::firstNonForgedLocked() const {
  for (const auto& r : wqMsgList_)
    if (!r->isForged()) return r;
  return nullptr;
}

std::shared_ptr<NRDataMsgRecord> NRWQGroupMessageEngine::firstMsgRecordForCurDataSource() const {
  std::lock_guard<std::mutex> g(mutex_);
  return firstNonForgedLocked();
}

std::shared_ptr<NRDataMsgRecord> NRWQGroupMessageEngine::lastMsgRecordForCurDataSource() const {
  std::lock_guard<std::mutex> g(mutex_);
  if (numberOfWQMsgList_ < 1 || static_cast<std::size_t>(numberOfWQMsgList_) > wqMsgList_.size()) return nullptr;
  return wqMsgList_[numberOfWQMsgList_ - 1];
}

// Includes the rows below the visible part, unlike the data source methods above.
std::vector<std::int64_t> NRWQGroupMessageEngine::heldIds() const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<std::int64_t> ids;
  for (const auto& r : wqMsgList_) ids.push_back(r->msgId());
  return ids;
}

std::vector<std::int64_t> NRWQGroupMessageEngine::gapIds() const {
  std::lock_guard<std::mutex> g(mutex_);
  return {gapInfoMap_.begin(), gapInfoMap_.end()};
}

// ---- Stores (handler thread, under the lock) --------------------------------------------

std::int32_t NRWQGroupMessageEngine::indexOfMsgId(std::int64_t msgId) const {
  for (std::size_t i = 0; i < wqMsgList_.size(); ++i)
    if (wqMsgList_[i]->msgId() == msgId) return static_cast<std::int32_t>(i);
  return -1;
}

// Tells whether an answer joins the held rows, judged by its last and so oldest message. With 100,
// 90, 80 held, a refresh answering 120, 110, 100 joins, while 140, 130, 120 leaves a hole. A
// refresh may meet any held row; a further page has to meet one below the visible part, as the
// rows above it are older news.
bool NRWQGroupMessageEngine::isSplicedWithLocalCache(const std::vector<std::shared_ptr<NRDataMessage>>& msgs,
                                                     bool refresh) const {
  if (msgs.empty() || !msgs.back()) return false;
  const auto oldest = msgs.back()->messageId();
  const std::size_t from = refresh ? 0 : static_cast<std::size_t>(std::max(numberOfWQMsgList_, 0));
  for (std::size_t i = from; i < wqMsgList_.size(); ++i)
    if (wqMsgList_[i]->msgId() == oldest) return true;
  return false;
}

std::vector<std::shared_ptr<NRDataMessage>> NRWQGroupMessageEngine::elimateRepeatMsg(const NRWQMessageList& msgs) const {
  std::vector<std::shared_ptr<NRDataMessage>> kept;
  if (!msgs) return kept;
  for (const auto& m : *msgs) {
    if (!m) continue;
    // Only the held list is compared, so the caller must remove forged posts first if the
    // service's version is to replace them.
    if (indexOfMsgId(m->messageId()) < 0) kept.push_back(m);
  }
  return kept;
}

namespace {

std::vector<std::shared_ptr<NRDataMsgRecord>> buildRecords(const std::vector<std::shared_ptr<NRDataMessage>>& msgs,
                                                           const NRWQMessageList& refMsgList,
                                                           const NRWQAccountList& refSimpleAccount,
                                                           const NRWQSmpInfList& wqSmpInfList) {
  if (msgs.empty()) return {};
  auto list = std::make_shared<std::vector<std::shared_ptr<NRDataMessage>>>(msgs);
  auto records = MessageRecordTool::buildMessageRecordArrayWith(list, refMsgList, refSimpleAccount, nullptr, wqSmpInfList);
  std::vector<std::shared_ptr<NRDataMsgRecord>> out;
  if (records)
    for (const auto& r : *records)
      if (r) out.push_back(r);
  return out;
}

}  // namespace

void NRWQGroupMessageEngine::compressMsgCache() {
  // Starts at the last record that stays, not at the first one cut: once the rows below it are
  // gone there is no hole to mark, just the end of the list. With a limit of 100 and 130 held, the
  // marks at indexes 99 to 129 go and the records 0 to 99 stay.
  for (std::size_t i = kMaxRecords - 1; i < wqMsgList_.size(); ++i) gapInfoMap_.erase(wqMsgList_[i]->msgId());
  if (wqMsgList_.size() > kMaxRecords) wqMsgList_.resize(kMaxRecords);
}

void NRWQGroupMessageEngine::saveRawMsgDataToCacheForRefresh(const NRWQMessageList& msgList,
                                                             const NRWQMessageList& refMsgList,
                                                             const NRWQAccountList& refSimpleAccount,
                                                             const NRWQSmpInfList& wqSmpInfList, bool isHasGap,
                                                             std::int32_t requestPageSize,
                                                             std::int32_t* retRefreshMsgCnt,
                                                             std::int64_t requestEndMsgId) {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<std::shared_ptr<NRDataMessage>> received;
  if (msgList)
    for (const auto& m : *msgList)
      if (m) received.push_back(m);
  if (received.empty()) {
    // The service lists nothing at all: what was held has gone there.
    wqMsgList_.clear();
    gapInfoMap_.clear();
    numberOfWQMsgList_ = 0;
    if (retRefreshMsgCnt) *retRefreshMsgCnt = 0;
    return;
  }
  // The user's own posts put on top before the service listed them give way
  // to the service's records; they were shown already, so they are no news.
  std::set<std::int64_t> shownOwnPosts;
  // The ids are noted before the forged records are removed, for the count at the end. The removal
  // must come before elimateRepeatMsg(), which would otherwise take the service's record of the
  // same post for a repeat and drop it.
  for (const auto& r : wqMsgList_)
    if (r->isForged()) shownOwnPosts.insert(r->msgId());
  std::erase_if(wqMsgList_, [](const auto& r) { return r->isForged(); });
  dropMsgsNotListedLocked(received);
  // Judged before the new records are inserted; afterwards the answer's oldest message would be
  // found in the list every time and no gap could show.
  bool gap = false;
  // If the service reports a gap, it counts unless the answer still meets a held row. If it
  // reports none and the request named a held message as its end, the answer reaches down to that
  // message. Without such an end, only held rows that the answer does not meet make a gap.
  if (isHasGap)
    gap = !isSplicedWithLocalCache(received, true);
  else if (requestEndMsgId != kLargestId)
    gap = false;
  else
    gap = !wqMsgList_.empty() && !isSplicedWithLocalCache(received, true);

  const auto fresh = elimateRepeatMsg(msgList);
  auto records = buildRecords(fresh, refMsgList, refSimpleAccount, wqSmpInfList);
  wqMsgList_.insert(wqMsgList_.begin(), records.begin(), records.end());

  // A gap with nothing new to carry its mark would hide the whole list.
  if (gap && !records.empty()) {
    // The mark sits on the oldest new record and the older rows stay held but hidden. With 20 new
    // records above 50 unconnected ones, 20 are visible and the 50 wait until later pages close
    // the hole.
    gapInfoMap_.insert(records.back()->msgId());
    numberOfWQMsgList_ = static_cast<std::int32_t>(records.size());
  } else {
    // Without a gap the list falls back to one page: 3 new records above 50 held make 53, of which
    // 20 show if the page size is 20.
    numberOfWQMsgList_ = static_cast<std::int32_t>(std::min<std::size_t>(wqMsgList_.size(),
                                                                         static_cast<std::size_t>(std::max(requestPageSize, 0))));
  }
  if (wqMsgList_.size() > kMaxRecords) compressMsgCache();
  if (retRefreshMsgCnt)
    *retRefreshMsgCnt = static_cast<std::int32_t>(std::count_if(
        fresh.begin(), fresh.end(), [&](const auto& m) { return !shownOwnPosts.count(m->messageId()); }));
}

void NRWQGroupMessageEngine::saveRawMsgDataToCacheForGetMore(const NRWQMessageList& msgList,
                                                             const NRWQMessageList& refMsgList,
                                                             const NRWQAccountList& refSimpleAccount,
                                                             const NRWQSmpInfList& wqSmpInfList, std::int64_t refMsgId,
                                                             std::int64_t refEndMsgId, bool isHasGap,
                                                             std::int32_t requestPageSize) {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<std::shared_ptr<NRDataMessage>> received;
  if (msgList)
    for (const auto& m : *msgList)
      if (m) received.push_back(m);
  // Also judged before inserting, and against the hidden rows alone.
  const bool gap = isHasGap ? !isSplicedWithLocalCache(received, false) : false;
  const auto fresh = elimateRepeatMsg(msgList);
  auto records = buildRecords(fresh, refMsgList, refSimpleAccount, wqSmpInfList);

  const std::int32_t f = indexOfMsgId(refMsgId);
  // The row the page was to follow was deleted or replaced in the meantime. Without it there is no
  // known place for the new records, so the page is dropped.
  if (f < 0) return;
  const auto added = static_cast<std::int32_t>(records.size());
  // Nothing is held below the reference, so the page is appended, everything becomes visible and
  // no mark is needed.
  if (static_cast<std::size_t>(f) + 1 == wqMsgList_.size()) {
    wqMsgList_.insert(wqMsgList_.end(), records.begin(), records.end());
    numberOfWQMsgList_ = static_cast<std::int32_t>(wqMsgList_.size());
    return;
  }
  wqMsgList_.insert(wqMsgList_.begin() + f + 1, records.begin(), records.end());
  gapInfoMap_.erase(refMsgId);
  // The hole is narrower but still open, so the mark moves down to the last new record. With 100,
  // 90, 50, 40 held and 90 marked, an answer of 80, 70 gives 100, 90, 80, 70, 50, 40 with 70
  // marked and 1 + 1 + 2 = 4 rows visible.
  if (gap && refEndMsgId != kLargestId && added > 0) {
    gapInfoMap_.insert(records.back()->msgId());
    numberOfWQMsgList_ = f + 1 + added;
  } else if (curMsgNoForGetMore_ + added < requestPageSize) {
    // The hole is closed and the page has room left, so held rows below are shown as well. If 80,
    // 70 had closed it in that example, with a page size of 20 and no rows counted from the cache,
    // 2 rows lie below and all 6 become visible. The walk stops before a marked record.
    const std::int32_t after = static_cast<std::int32_t>(wqMsgList_.size()) - (f + 1 + added);
    const std::int32_t room = std::min(requestPageSize - curMsgNoForGetMore_ - added, after);
    std::int32_t walked = 0;
    for (; walked < room; ++walked) {
      if (gapInfoMap_.count(wqMsgList_[f + 1 + added + walked]->msgId())) break;
    }
    numberOfWQMsgList_ = f + 1 + added + walked;
  } else {
    numberOfWQMsgList_ = f + 1 + added;
  }
}

bool NRWQGroupMessageEngine::getNextPageMsgFromCache(std::int32_t requestPageSize, std::int64_t refMsgId,
                                                     std::int32_t* retMsgCnt, bool* retIsHasGap,
                                                     std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                                                     std::int64_t* retRefEndId, std::int32_t* retRefEndTime) {
  std::lock_guard<std::mutex> g(mutex_);
  if (!retMsgCnt || !retIsHasGap || !retRefBeginId || !retRefBeginTime || !retRefEndId || !retRefEndTime) return false;
  const auto n = static_cast<std::int32_t>(wqMsgList_.size());
  // A reference, so changing s changes the visible count itself.
  std::int32_t& s = numberOfWQMsgList_;
  // The count had run past the list. It is corrected and the page is refused, which the handler
  // answers without a network request.
  if (n < s) {
    s = n;
    return false;
  }
  if (gapInfoMap_.count(refMsgId)) {
    *retMsgCnt = 0;
    *retIsHasGap = true;
    curMsgNoForGetMore_ = 0;
    // The mark has no held row below it, so it bounds no hole. It is removed, and the next request
    // for more can go to the network from the last row.
    if (s >= n) {
      const std::int32_t r = indexOfMsgId(refMsgId);
      if (r >= 0) wqMsgList_.resize(static_cast<std::size_t>(r) + 1);
      gapInfoMap_.erase(refMsgId);
      s = static_cast<std::int32_t>(wqMsgList_.size());
      return false;
    }
    *retRefBeginId = refMsgId;
    *retRefBeginTime = s >= 1 ? wqMsgList_[s - 1]->time() : 0;
    *retRefEndId = wqMsgList_[s]->msgId();
    *retRefEndTime = wqMsgList_[s]->time();
    // Nothing held may be used, as the hole starts right below the reference. With 100, 90, 50, 40
    // held, 90 marked and two visible, the stretch to fetch runs from 90 to 50.
    return true;
  }

  const std::int32_t limit = std::min(requestPageSize, n - s);
  std::int32_t walked = 0;
  // Walks down from the first hidden row until the page is full, the rows run out or a mark is
  // met. With 20 visible, 50 held and a mark at index 27, it stops at k = 8 and reports 8 rows
  // with the hole between indexes 27 and 28.
  for (std::int32_t k = 1; k <= limit; ++k) {
    const auto& record = wqMsgList_[s + k - 1];
    walked = k;
    if (!gapInfoMap_.count(record->msgId())) continue;
    // A marked record J, the k-th walked.
    *retMsgCnt = k;
    *retIsHasGap = true;
    const std::int32_t j = s + k - 1;
    // A mark on the last held record has nothing below it to be joined with. The walked rows
    // become visible at once and the mark goes; the false result makes the handler answer without
    // the network.
    if (j == n - 1) {
      wqMsgList_.resize(static_cast<std::size_t>(j) + 1);
      gapInfoMap_.erase(record->msgId());
      s += k;
      return false;
    }
    const auto& next = wqMsgList_[j + 1];
    *retRefBeginId = record->msgId();
    *retRefBeginTime = record->time();
    *retRefEndId = next->msgId();
    *retRefEndTime = next->time();
    curMsgNoForGetMore_ = k;
    // The count moves on here just for a full page, since no network step follows then. For a
    // shorter one the store step sets it, so if the fetch fails the walked rows stay hidden and
    // are walked again next time.
    if (k == requestPageSize) s += k;
    return true;
  }
  *retMsgCnt = walked;
  *retIsHasGap = false;
  // With no rows walked this is the last visible record, so fetching goes on from there. For an
  // empty list it is -1 and the begin values are left untouched.
  const std::int32_t last = s + walked - 1;
  if (last >= 0 && last < n) {
    *retRefBeginId = wqMsgList_[last]->msgId();
    *retRefBeginTime = wqMsgList_[last]->time();
  }
  *retRefEndId = kLargestId;
  *retRefEndTime = 0;
  if (walked == requestPageSize) s += walked;
  curMsgNoForGetMore_ = walked;
  return true;
}

// The held records the refresh answer says were deleted there, by their
// author or from another program (storage/RefreshDrops.h).
void NRWQGroupMessageEngine::dropMsgsNotListedLocked(const std::vector<std::shared_ptr<NRDataMessage>>& answer) {
  // The answer must not be empty, which the refresh makes sure of by returning early.
  const std::int32_t spliceAt = indexOfMsgId(answer.back()->messageId());
  // Each deletion moves the rows behind it up by one, so the indexes have to come highest first to
  // stay valid.
  for (const std::int32_t i : heldMsgsNotListedInRefresh(wqMsgList_, answer, spliceAt)) deleteAtLocked(i);
}

void NRWQGroupMessageEngine::deleteAtLocked(std::int32_t i) {
  const std::int64_t msgId = wqMsgList_[static_cast<std::size_t>(i)]->msgId();
  // The messages below a deleted record are still missing, so its mark passes to the record above:
  // deleting a marked 90 from 100, 90, 50 leaves 100 marked. At index 0 there is no record above,
  // and the mark simply goes.
  if (gapInfoMap_.erase(msgId) && i > 0) gapInfoMap_.insert(wqMsgList_[static_cast<std::size_t>(i) - 1]->msgId());
  // Only a row inside the visible part shortens it; deleting a hidden one leaves the count alone.
  if (i < numberOfWQMsgList_) --numberOfWQMsgList_;
  wqMsgList_.erase(wqMsgList_.begin() + i);
}

// ---- Changes from elsewhere -------------------------------------------------------------

void NRWQGroupMessageEngine::deleteMsg(std::int64_t msgId) {
  std::lock_guard<std::mutex> g(mutex_);
  const std::int32_t i = indexOfMsgId(msgId);
  if (i >= 0) deleteAtLocked(i);
}

// The walk does not stop at the first match, because the same message can be a row of its own and
// also be quoted by others. The result is true only if a stored number really changed.
bool NRWQGroupMessageEngine::updateForwardTimes(std::int64_t msgId, std::int32_t forwardTimes) {
  std::lock_guard<std::mutex> g(mutex_);
  bool changed = false;
  auto update = [&](const std::shared_ptr<NRDataMsgRecord>& record) {
    if (!record || record->msgId() != msgId || record->forwardTimes() == forwardTimes) return;
    record->setForwardTimes(forwardTimes);
    changed = true;
  };
  for (const auto& record : wqMsgList_) {
    if (!record) continue;
    update(record);
    update(record->refMsgRecord());
  }
  return changed;
}

bool NRWQGroupMessageEngine::takeFaceOfAccount(const std::string& accountId, const NROptString& faceUrl) {
  std::lock_guard<std::mutex> g(mutex_);
  return NRTakeFaceOfAccount(wqMsgList_, NRAccountFace{accountId, faceUrl});
}

void NRWQGroupMessageEngine::insertForgedMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record, std::int32_t index) {
  if (!record) return;
  {
    // The lock covers just the insertion. The notification and the delegate call come after it is
    // released, since a screen that reloads reads the rows through methods that take the same
    // lock.
    std::lock_guard<std::mutex> g(mutex_);
    if (wqInfo_) {
      record->setWqName(wqInfo_->wqName());
      record->setWqType(wqInfo_->wqType());
    } else {
      record->setWqName(std::nullopt);
      record->setWqType(0);
    }
    MessageRecordTool::buildSource(*record);
    if (indexOfMsgId(record->msgId()) >= 0) return;
    // An index outside the list is moved to its nearest end: -1 becomes 0, and 9 in a list of 4
    // becomes 4.
    const auto at = std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(wqMsgList_.size()));
    wqMsgList_.insert(wqMsgList_.begin() + at, record);
    ++numberOfWQMsgList_;
  }
  // A screen of the list other than the delegate shows the new row too.
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForWQMsgListChanged, pf::core::Value(wqId_));
  auto d = delegate();
  if (!d || !d->respondsToDataSourceNeedReload()) return;
  // The delegate is given the new row's height, which needs a finished layout at the fixed cell
  // width. The cast cuts off the fraction, so 96.7 is reported as 96.
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, kForgedCellWidth, kForgedTextType);
  layout->layoutPrimaryPageCellWithWidth(kForgedCellWidth);
  d->dataSourceNeedReload(static_cast<std::int32_t>(layout->cellRect().size.height));
}
