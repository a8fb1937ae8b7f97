// Splicing server answers into a timeline page cache, paging from it, and
// the readers and small updates of the shown list.

#include "storage/NRMsgMemoryCacher.h"
#include "storage/RefreshDrops.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/MainThread.h"
#include "pf/core/Thread.h"
#include "storage/NRPersistentStore.h"

using Guard = std::lock_guard<pf::core::RecursiveLock>;

namespace {

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}

NRMsgMemoryCacher::CleanupMsgDataHook& cleanupHook() {
  static NRMsgMemoryCacher::CleanupMsgDataHook hook;
  return hook;
}

}  // namespace

void NRMsgMemoryCacher::setCleanupMsgDataHook(CleanupMsgDataHook hook) {
  std::lock_guard<std::mutex> h(hookMutex());
  cleanupHook() = std::move(hook);
}

NRMsgMemoryCacher::NRMsgMemoryCacher() = default;
NRMsgMemoryCacher::~NRMsgMemoryCacher() = default;

void NRMsgMemoryCacher::setPersistentStore(std::weak_ptr<NRPersistentStore> store) {
  Guard g(lock_);
  persistentStore_ = std::move(store);
}

std::shared_ptr<NRPersistentStore> NRMsgMemoryCacher::persistentStore() const {
  Guard g(lock_);
  return persistentStore_.lock();
}

MsgTypeParam NRMsgMemoryCacher::pageTypeParam() const {
  MsgTypeParam page;
  page.timeLineType = static_cast<std::uint8_t>(pageType_);
  page.msgContentType = static_cast<std::uint8_t>(msgContentType_);
  page.msgSubType = static_cast<std::uint8_t>(msgSubType_);
  page.msgGroupId = msgGroupId_;
  return page;
}

// ---- Lookups -----------------------------------------------------------------

std::int32_t NRMsgMemoryCacher::localLimit() const {
  return pageType_ == kGroupPageType ? kMaxLocalMsgsForGroup : kMaxLocalMsgs;
}

std::int32_t NRMsgMemoryCacher::getMsgIndexInCache(std::int64_t msgId) const {
  for (std::size_t i = 0; i < msgRecordCache_.size(); ++i) {
    if (msgRecordCache_[i]->msgId() == msgId) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t NRMsgMemoryCacher::getMsgIndexInLocal(std::int64_t msgId) const {
  for (std::size_t i = 0; i < msgListInLocal_.size(); ++i) {
    if (msgListInLocal_[i]->messageId() == msgId) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool NRMsgMemoryCacher::isSplicedWithLocalCache(const Messages& msgList, bool isRefresh) const {
  if (msgList.empty()) return false;
  const std::int64_t oldest = msgList.back()->messageId();
  const std::size_t from = isRefresh ? 0 : static_cast<std::size_t>(std::max(curDataSourceMsgCnt_, 0));
  for (std::size_t i = from; i < msgRecordCache_.size(); ++i) {
    if (msgRecordCache_[i]->msgId() == oldest) return true;
  }
  return false;
}

NRMsgMemoryCacher::Messages NRMsgMemoryCacher::elimateRepeatMsg(const Messages& msgList) const {
  std::unordered_set<std::int64_t> cached;
  cached.reserve(msgRecordCache_.size());
  for (const auto& r : msgRecordCache_) cached.insert(r->msgId());
  Messages result;
  result.reserve(msgList.size());
  for (const auto& m : msgList) {
    if (!cached.count(m->messageId())) result.push_back(m);
  }
  return result;
}

NRMsgMemoryCacher::Records NRMsgMemoryCacher::buildRecords(const Messages& msgList, const NRMessageList& refMsgList,
                                                           const NRSimpleAccountList& refSimpleAccount) const {
  if (msgList.empty()) return {};
  auto built = MessageRecordTool::buildMessageRecordArrayWith(NRMakeList(msgList), refMsgList, refSimpleAccount);
  Records records;
  if (built) {
    for (auto& r : *built) {
      if (r) records.push_back(std::move(r));
    }
  }
  return records;
}

namespace {

// The answer's messages without absent entries.
std::vector<std::shared_ptr<NRDataMessage>> presentMessages(const NRMessageList& list) {
  std::vector<std::shared_ptr<NRDataMessage>> result;
  if (!list) return result;
  result.reserve(list->size());
  for (const auto& m : *list) {
    if (m) result.push_back(m);
  }
  return result;
}

}  // namespace

// ---- Refresh -----------------------------------------------------------------

void NRMsgMemoryCacher::saveRawMsgDataToCacheForRefresh(const NRMessageList& msgList, const NRMessageList& refMsgList,
                                                        const NRSimpleAccountList& refSimpleAccount, bool isHasGap,
                                                        std::int32_t requestPageSize, std::int32_t* retRefreshMsgCnt,
                                                        std::int64_t requestEndMsgId) {
  takeNewerAccounts(refSimpleAccount);
  Guard g(lock_);
  const Messages answer = presentMessages(msgList);
  if (answer.empty()) return;

  // The user's own posts put on top before the service listed them give way
  // to the service's records; they were shown already, so they are no news.
  std::unordered_set<std::int64_t> shownOwnPosts;
  for (const auto& r : msgRecordCache_)
    if (r->isForged() != 0) shownOwnPosts.insert(r->msgId());
  msgRecordCache_.erase(std::remove_if(msgRecordCache_.begin(), msgRecordCache_.end(),
                                       [](const auto& r) { return r->isForged() != 0; }),
                        msgRecordCache_.end());
  dropMsgsNotListedInRefresh(answer);

  bool gap = false;
  if (isHasGap) {
    gap = !isSplicedWithLocalCache(answer, true);
  } else if (requestEndMsgId == kOpenEndMsgId && !msgRecordCache_.empty()) {
    gap = !isSplicedWithLocalCache(answer, true);
  }

  takeAnswerCounts(answer, refMsgList, refSimpleAccount);
  // New to the page are the messages it lacked; new posts only those newer
  // than the newest it held (an account followed since brings earlier posts
  // too, which go below and are no news).
  const auto newestHeld = msgRecordCache_.empty() ? nullptr : msgRecordCache_.front();
  const Messages remaining = elimateRepeatMsg(answer);
  const Records records = buildRecords(remaining, refMsgList, refSimpleAccount);
  addRefreshDataToCache(records, answer, gap, requestPageSize);
  // The local-list step runs even when every message was cached already: it
  // draws the answer's batch number and marks the page changed.
  modifyMsgListInLocal(0, remaining, refMsgList, refSimpleAccount);
  placeInAnswerOrder(msgListInLocal_, remaining.size(), answer, [](const auto& m) { return m->messageId(); });
  if (retRefreshMsgCnt) {
    *retRefreshMsgCnt = static_cast<std::int32_t>(std::count_if(remaining.begin(), remaining.end(), [&](const auto& m) {
      if (shownOwnPosts.count(m->messageId())) return false;
      return !newestHeld || m->time() > newestHeld->time() ||
             (m->time() == newestHeld->time() && m->messageId() > newestHeld->msgId());
    }));
  }
}

// A cached message that a refresh answer lists with another comment count
// (commented since, from any client) takes the answer's record in its place:
// a new record, so that the lists lay its row out anew (they keep a layout
// for the record it was made from), and the stored message takes the count.
void NRMsgMemoryCacher::takeAnswerCounts(const Messages& answer, const NRMessageList& refMsgList,
                                         const NRSimpleAccountList& refSimpleAccount) {
  Messages counted;
  for (const auto& m : answer) {
    const std::int32_t i = getMsgIndexInCache(m->messageId());
    if (i >= 0 && msgRecordCache_[static_cast<std::size_t>(i)]->forwardTimes() != m->forwardTimes())
      counted.push_back(m);
  }
  if (counted.empty()) return;
  for (auto& r : buildRecords(counted, refMsgList, refSimpleAccount)) {
    if (const std::int32_t i = getMsgIndexInCache(r->msgId()); i >= 0) msgRecordCache_[static_cast<std::size_t>(i)] = r;
  }
  for (const auto& m : counted) {
    const std::int32_t l = getMsgIndexInLocal(m->messageId());
    if (l < 0) continue;
    auto& local = msgListInLocal_[static_cast<std::size_t>(l)];
    if (local->forwardTimes() == m->forwardTimes()) continue;
    local->setForwardTimes(m->forwardTimes());
    isMsgListInLocalUpdate_ = true;
  }
}

std::vector<std::int32_t> heldMsgsNotListedInRefresh(const std::vector<std::shared_ptr<NRDataMsgRecord>>& held,
                                                     const std::vector<std::shared_ptr<NRDataMessage>>& answer,
                                                     std::int32_t spliceAt) {
  std::unordered_set<std::int64_t> listed;
  listed.reserve(answer.size());
  for (const auto& m : answer) listed.insert(m->messageId());
  const auto& oldest = answer.back();
  std::vector<std::int32_t> gone;
  for (std::int32_t i = static_cast<std::int32_t>(held.size()) - 1; i >= 0; --i) {
    const auto& r = held[static_cast<std::size_t>(i)];
    const bool inRange = spliceAt >= 0 ? i < spliceAt : r->time() > oldest->time();
    if (inRange && !listed.count(r->msgId())) gone.push_back(i);
  }
  return gone;
}

// The cached records the refresh answer says were deleted (storage/RefreshDrops.h).
void NRMsgMemoryCacher::dropMsgsNotListedInRefresh(const Messages& answer) {
  const std::int32_t spliceAt = getMsgIndexInCache(answer.back()->messageId());
  for (const std::int32_t i : heldMsgsNotListedInRefresh(msgRecordCache_, answer, spliceAt)) deleteMsgAt(i);
}

// A refresh answer is the service's newest page in the service's order, and
// it may list messages older than the newest cached one that the page never
// held (the earlier posts of an account followed since). `list` holds the
// answer's new entries on top (`fresh` of them, in the answer's order) over
// the cached ones: each new entry is moved to where the answer puts it, after
// the cached entry the answer lists before it, so that the page keeps the
// service's time order instead of showing older posts above newer ones.
template <class List, class IdOf>
void NRMsgMemoryCacher::placeInAnswerOrder(List& list, std::size_t fresh, const Messages& answer, IdOf idOf) {
  fresh = std::min(fresh, list.size());
  if (fresh == 0 || fresh == list.size()) return;
  List added(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(fresh));
  List kept(list.begin() + static_cast<std::ptrdiff_t>(fresh), list.end());
  List placed;
  placed.reserve(list.size());
  std::size_t a = 0, k = 0;
  for (const auto& m : answer) {
    const std::int64_t id = m->messageId();
    if (a < added.size() && idOf(added[a]) == id) {
      placed.push_back(added[a++]);
      continue;
    }
    // A cached entry the answer lists: it and the cached entries above it
    // come first.
    for (std::size_t j = k; j < kept.size(); ++j) {
      if (idOf(kept[j]) != id) continue;
      placed.insert(placed.end(), kept.begin() + static_cast<std::ptrdiff_t>(k),
                    kept.begin() + static_cast<std::ptrdiff_t>(j + 1));
      k = j + 1;
      break;
    }
  }
  placed.insert(placed.end(), added.begin() + static_cast<std::ptrdiff_t>(a), added.end());
  placed.insert(placed.end(), kept.begin() + static_cast<std::ptrdiff_t>(k), kept.end());
  list = std::move(placed);
}

void NRMsgMemoryCacher::addRefreshDataToCache(const Records& records, const Messages& answer, bool isHasGap,
                                              std::int32_t requestPageSize) {
  const auto n = static_cast<std::int32_t>(records.size());
  msgRecordCache_.insert(msgRecordCache_.begin(), records.begin(), records.end());
  placeInAnswerOrder(msgRecordCache_, records.size(), answer, [](const auto& r) { return r->msgId(); });
  if (isHasGap && n > 0) {
    // The mark goes on the answer's oldest new record; the page shows down to it.
    const std::int32_t marked = getMsgIndexInCache(records.back()->msgId());
    msgGapInfo_[records.back()->msgId()] = marked;
    curDataSourceMsgCnt_ = marked + 1;
  } else {
    // Without a gap, or when every new message was hidden and no record can
    // carry the mark: the page shows the newest page of the cache.
    curDataSourceMsgCnt_ = std::min(static_cast<std::int32_t>(msgRecordCache_.size()), requestPageSize);
  }
  if (static_cast<std::int32_t>(msgRecordCache_.size()) > kMaxCachedMsgRecords) compressMsgCache();
}

// ---- Get-more ----------------------------------------------------------------

void NRMsgMemoryCacher::saveRawMsgDataToCacheForGetMore(const NRMessageList& msgList, const NRMessageList& refMsgList,
                                                        const NRSimpleAccountList& refSimpleAccount,
                                                        std::int64_t refMsgId, std::int64_t refEndMsgId,
                                                        bool isHasGap, std::int32_t requestPageSize) {
  takeNewerAccounts(refSimpleAccount);
  Guard g(lock_);
  const Messages answer = presentMessages(msgList);
  const bool gap = isHasGap && !isSplicedWithLocalCache(answer, false);
  const Messages remaining = elimateRepeatMsg(answer);
  const Records records = buildRecords(remaining, refMsgList, refSimpleAccount);
  addMoreDataToCache(records, refMsgId, refEndMsgId, gap, requestPageSize);

  const std::int32_t o = getMsgIndexInLocal(refMsgId);
  if (o >= 0) modifyMsgListInLocal(o + 1, remaining, refMsgList, refSimpleAccount);
}

void NRMsgMemoryCacher::addMoreDataToCache(const Records& records, std::int64_t refMsgId, std::int64_t refEndMsgId,
                                           bool isHasGap, std::int32_t requestPageSize) {
  const std::int32_t f = getMsgIndexInCache(refMsgId);
  if (f < 0) return;
  const auto n = static_cast<std::int32_t>(records.size());
  if (f == static_cast<std::int32_t>(msgRecordCache_.size()) - 1) {
    msgRecordCache_.insert(msgRecordCache_.end(), records.begin(), records.end());
    curDataSourceMsgCnt_ = static_cast<std::int32_t>(msgRecordCache_.size());
    return;
  }

  msgRecordCache_.insert(msgRecordCache_.begin() + f + 1, records.begin(), records.end());
  msgGapInfo_.erase(refMsgId);
  const auto count = static_cast<std::int32_t>(msgRecordCache_.size());

  if (isHasGap && refEndMsgId != kOpenEndMsgId) {
    // The gap stays below the last new record, or below the reference
    // record itself when the answer brought nothing to show.
    const std::int64_t marked = n > 0 ? records.back()->msgId() : refMsgId;
    msgGapInfo_[marked] = 0;
    curDataSourceMsgCnt_ = f + 1 + n;
  } else if (curFetchMsgCntForGetMore_ + n < requestPageSize) {
    const std::int32_t k = std::min(requestPageSize - curFetchMsgCntForGetMore_ - n, count - f - 1 - n);
    std::int32_t i = 0;
    while (i < k && !isMarked(msgRecordCache_[f + 1 + n + i]->msgId())) ++i;
    curDataSourceMsgCnt_ = f + 1 + n + i;
  } else {
    curDataSourceMsgCnt_ = f + 1 + n;
  }
}

// ---- Next page ---------------------------------------------------------------

bool NRMsgMemoryCacher::getNextPageMsgFromCache(std::int32_t requestPageSize, std::int64_t refMsgId,
                                                std::int32_t* retMsgCnt, bool* retIsHasGap,
                                                std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                                                std::int64_t* retRefEndId, std::int32_t* retRefEndTime) {
  if (!retMsgCnt || !retIsHasGap || !retRefBeginId || !retRefBeginTime || !retRefEndId || !retRefEndTime) {
    return false;
  }
  Guard g(lock_);
  const auto count = static_cast<std::int32_t>(msgRecordCache_.size());
  if (count < curDataSourceMsgCnt_) {
    curDataSourceMsgCnt_ = count;
    return false;
  }
  const std::int32_t shown = curDataSourceMsgCnt_;

  if (isMarked(refMsgId)) {
    *retMsgCnt = 0;
    *retIsHasGap = true;
    if (shown < count) {
      std::int32_t beginTime = 0;
      if (shown > 0) {
        beginTime = msgRecordCache_[shown - 1]->time();
      } else if (const std::int32_t r = getMsgIndexInCache(refMsgId); r >= 0) {
        beginTime = msgRecordCache_[r]->time();
      }
      *retRefBeginId = refMsgId;
      *retRefBeginTime = beginTime;
      *retRefEndId = msgRecordCache_[shown]->msgId();
      *retRefEndTime = msgRecordCache_[shown]->time();
      return true;
    }
    deleteAllMsgsAfterSomeMsg(refMsgId);
    msgGapInfo_.erase(refMsgId);
    return false;
  }

  const std::int32_t limit = std::min(requestPageSize, count - shown);
  for (std::int32_t i = 0; i < limit; ++i) {
    const auto& x = msgRecordCache_[shown + i];
    if (!isMarked(x->msgId())) continue;
    const std::int32_t m = i + 1;
    *retMsgCnt = m;
    *retIsHasGap = true;
    if (shown + m < count) {
      const auto& y = msgRecordCache_[shown + m];
      *retRefBeginId = x->msgId();
      *retRefBeginTime = x->time();
      *retRefEndId = y->msgId();
      *retRefEndTime = y->time();
      curFetchMsgCntForGetMore_ = m;
      if (m == requestPageSize) curDataSourceMsgCnt_ = shown + m;
      return true;
    }
    // The marked record is the last one cached: nothing is known below it.
    const std::int64_t xId = x->msgId();
    deleteAllMsgsAfterSomeMsg(xId);
    msgGapInfo_.erase(xId);
    curDataSourceMsgCnt_ = shown + m;
    return false;
  }

  *retMsgCnt = std::max(limit, 0);
  *retIsHasGap = false;
  if (shown + limit >= 1) {
    const auto& last = msgRecordCache_[shown + limit - 1];
    *retRefBeginId = last->msgId();
    *retRefBeginTime = last->time();
  }
  *retRefEndId = kOpenEndMsgId;
  *retRefEndTime = 0;
  if (limit == requestPageSize) curDataSourceMsgCnt_ = shown + requestPageSize;
  curFetchMsgCntForGetMore_ = std::max(limit, 0);
  return true;
}

void NRMsgMemoryCacher::deleteAllMsgsAfterSomeMsg(std::int64_t msgId) {
  if (const std::int32_t i = getMsgIndexInCache(msgId); i >= 0) {
    // Marks of dropped records mean nothing any more.
    for (auto it = msgRecordCache_.begin() + i + 1; it != msgRecordCache_.end(); ++it) {
      msgGapInfo_.erase((*it)->msgId());
    }
    msgRecordCache_.erase(msgRecordCache_.begin() + i + 1, msgRecordCache_.end());
  }
  if (const std::int32_t i = getMsgIndexInLocal(msgId); i >= 0) {
    msgListInLocal_.erase(msgListInLocal_.begin() + i + 1, msgListInLocal_.end());
  }
}

void NRMsgMemoryCacher::compressMsgCache() {
  std::vector<std::int64_t> dropped;
  for (std::size_t i = kMaxCachedMsgRecords - 1; i < msgRecordCache_.size(); ++i) {
    msgGapInfo_.erase(msgRecordCache_[i]->msgId());
    if (i >= static_cast<std::size_t>(kMaxCachedMsgRecords)) dropped.push_back(msgRecordCache_[i]->msgId());
  }
  msgRecordCache_.erase(msgRecordCache_.begin() + kMaxCachedMsgRecords, msgRecordCache_.end());
  CleanupMsgDataHook hook;
  {
    std::lock_guard<std::mutex> h(hookMutex());
    hook = cleanupHook();
  }
  if (hook) hook(static_cast<std::uint8_t>(pageType_), NRConfig::unOfCurrentUser(), dropped);
}

// ---- Readers -----------------------------------------------------------------

std::int32_t NRMsgMemoryCacher::numbersOfMsgRecordForDataSource() const {
  Guard g(lock_);
  return curDataSourceMsgCnt_;
}

std::shared_ptr<NRDataMsgRecord> NRMsgMemoryCacher::msgRecordForCurIndex(std::int32_t index) const {
  Guard g(lock_);
  if (index < 0 || index >= curDataSourceMsgCnt_ || index >= static_cast<std::int32_t>(msgRecordCache_.size())) {
    return nullptr;
  }
  return msgRecordCache_[index];
}

NRMsgRecordList NRMsgMemoryCacher::listOfMsgRecordForDataSource() const {
  Guard g(lock_);
  const auto shown = std::clamp<std::int32_t>(curDataSourceMsgCnt_, 0, static_cast<std::int32_t>(msgRecordCache_.size()));
  return NRMakeList(Records(msgRecordCache_.begin(), msgRecordCache_.begin() + shown));
}

std::shared_ptr<NRDataMsgRecord> NRMsgMemoryCacher::firstMsgRecordForCurDataSource() const {
  Guard g(lock_);
  for (const auto& r : msgRecordCache_) {
    if (r->isForged() == 0) return r;
  }
  return nullptr;
}

std::shared_ptr<NRDataMsgRecord> NRMsgMemoryCacher::lastMsgRecordForCurDataSource() const {
  Guard g(lock_);
  if (curDataSourceMsgCnt_ < 1 || static_cast<std::int32_t>(msgRecordCache_.size()) < curDataSourceMsgCnt_) {
    return nullptr;
  }
  return msgRecordCache_[curDataSourceMsgCnt_ - 1];
}

// ---- Other updates -------------------------------------------------------------

void NRMsgMemoryCacher::insertForgedMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record, std::int32_t index) {
  if (!record) return;
  Guard g(lock_);
  if (getMsgIndexInCache(record->msgId()) >= 0) return;
  const auto at = std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(msgRecordCache_.size()));
  msgRecordCache_.insert(msgRecordCache_.begin() + at, record);
  ++curDataSourceMsgCnt_;
}

bool NRMsgMemoryCacher::updateForwardTimes(std::int64_t msgId, std::int32_t forwardTimes, bool* recordChanged) {
  // The records are shared with the screens, which read them on the main
  // thread without this cache's lock: they are changed on the main thread
  // only. A handler thread (the reply-list answer) waits for that turn, as it
  // waits for the delivery of its answer; it holds no lock of this cache.
  if (!pf::core::isMainThread()) {
    bool changed = false;
    pf::core::performOnMainThreadAndWait([&] { changed = updateForwardTimes(msgId, forwardTimes, recordChanged); });
    return changed;
  }
  Guard g(lock_);
  bool changed = false;
  if (recordChanged) *recordChanged = false;
  if (const std::int32_t i = getMsgIndexInCache(msgId); i >= 0) {
    if (recordChanged) *recordChanged = msgRecordCache_[i]->forwardTimes() != forwardTimes;
    msgRecordCache_[i]->setForwardTimes(forwardTimes);
  }
  if (const std::int32_t i = getMsgIndexInLocal(msgId); i >= 0) {
    msgListInLocal_[i]->setForwardTimes(forwardTimes);
    changed = true;
  }
  for (auto& [batch, list] : refMsgDictInLocal_) {
    if (!list) continue;
    for (auto& m : *list) {
      if (m && m->messageId() == msgId) {
        m->setForwardTimes(forwardTimes);
        changed = true;
        break;
      }
    }
  }
  if (changed) isMsgListInLocalUpdate_ = true;
  return changed;
}

namespace {

// The answer's account that replaces `held`: one of the same id that a row
// shows otherwise (another face, name or mark); null when there is none.
std::shared_ptr<NRDataSimpleAccount> newerAccountFor(
    const std::unordered_map<std::string, std::shared_ptr<NRDataSimpleAccount>>& newer,
    const std::shared_ptr<NRDataSimpleAccount>& held) {
  if (!held || !held->accountId()) return nullptr;
  const auto it = newer.find(NRAccountIdKey(*held->accountId()));
  if (it == newer.end() || it->second == held) return nullptr;
  const NRDataSimpleAccount& a = *it->second;
  if (a.faceUrl() == held->faceUrl() && a.nickName() == held->nickName() && a.isVIP() == held->isVIP()) return nullptr;
  return it->second;
}

// Calls `visit` with each account slot of the record and of its quoted record.
template <class Visit>
void forEachAccountOf(NRDataMsgRecord& record, Visit visit) {
  for (NRDataMsgRecord* r : {&record, record.refMsgRecord().get()}) {
    if (!r) continue;
    visit(r->account(), [r](std::shared_ptr<NRDataSimpleAccount> a) { r->setAccount(std::move(a)); });
    visit(r->rootAccount(), [r](std::shared_ptr<NRDataSimpleAccount> a) { r->setRootAccount(std::move(a)); });
    visit(r->parentAccount(), [r](std::shared_ptr<NRDataSimpleAccount> a) { r->setParentAccount(std::move(a)); });
  }
}

}  // namespace

bool NRMsgMemoryCacher::holdsOlderAccount(const AccountIndex& newer) const {
  bool older = false;
  for (const auto& r : msgRecordCache_) {
    forEachAccountOf(*r, [&](const auto& held, auto) { older = older || newerAccountFor(newer, held) != nullptr; });
    if (older) return true;
  }
  for (const auto& [batch, list] : refSimpleAccountDictInLocal_) {
    if (!list) continue;
    for (const auto& a : *list) {
      if (newerAccountFor(newer, a)) return true;
    }
  }
  return false;
}

bool NRMsgMemoryCacher::replaceOlderAccounts(const AccountIndex& newer) {
  for (const auto& r : msgRecordCache_) {
    forEachAccountOf(*r, [&](const auto& held, auto set) {
      if (auto a = newerAccountFor(newer, held)) set(std::move(a));
    });
  }
  // A batch keeps accounts of its own number: it gets copies, in a new list.
  bool changed = false;
  for (auto& [batch, list] : refSimpleAccountDictInLocal_) {
    if (!list) continue;
    auto updated = NRMakeList(*list);
    bool batchChanged = false;
    for (auto& a : *updated) {
      auto n = newerAccountFor(newer, a);
      if (!n) continue;
      a = std::make_shared<NRDataSimpleAccount>(*n);
      a->setGroupId(batch);
      batchChanged = true;
    }
    if (!batchChanged) continue;
    list = std::move(updated);
    changed = true;
  }
  if (changed) isMsgListInLocalUpdate_ = true;
  return changed;
}

bool NRMsgMemoryCacher::takeNewerAccounts(const NRSimpleAccountList& accounts) {
  if (!accounts || accounts->empty()) return false;
  AccountIndex newer;
  for (const auto& a : *accounts) {
    if (a && a->accountId() && !a->accountId()->empty()) newer[NRAccountIdKey(*a->accountId())] = a;
  }
  if (newer.empty()) return false;
  {
    Guard g(lock_);
    if (!holdsOlderAccount(newer)) return false;
  }
  // The records are changed on the main thread only (see updateForwardTimes).
  bool changed = false;
  pf::core::performOnMainThreadAndWait([&] {
    Guard g(lock_);
    changed = replaceOlderAccounts(newer);
  });
  return changed;
}

bool NRMsgMemoryCacher::takeFaceOfAccount(const std::string& accountId, const NROptString& faceUrl) {
  if (accountId.empty()) return false;
  const std::string key = NRAccountIdKey(accountId);
  std::shared_ptr<NRDataSimpleAccount> held;
  {
    Guard g(lock_);
    auto match = [&](const std::shared_ptr<NRDataSimpleAccount>& a) {
      if (!held && a && a->accountId() && NRAccountIdKey(*a->accountId()) == key && a->faceUrl() != faceUrl) held = a;
    };
    for (const auto& r : msgRecordCache_) forEachAccountOf(*r, [&](const auto& a, auto) { match(a); });
    for (const auto& [batch, list] : refSimpleAccountDictInLocal_) {
      if (!list) continue;
      for (const auto& a : *list) match(a);
    }
  }
  if (!held) return false;
  // The account as held, with its new face, goes where the older one is.
  auto fresh = std::make_shared<NRDataSimpleAccount>(*held);
  fresh->setFaceUrl(faceUrl);
  takeNewerAccounts(NRMakeList(std::vector<std::shared_ptr<NRDataSimpleAccount>>{fresh}));
  return true;
}

void NRMsgMemoryCacher::deleteMsg(std::int64_t msgId) {
  Guard g(lock_);
  const std::int32_t b = getMsgIndexInCache(msgId);
  if (b < 0) return;
  deleteMsgAt(b);
}

void NRMsgMemoryCacher::deleteMsgAt(std::int32_t b) {
  const std::int64_t msgId = msgRecordCache_[static_cast<std::size_t>(b)]->msgId();
  if (msgGapInfo_.erase(msgId) != 0 && b > 0) msgGapInfo_[msgRecordCache_[b - 1]->msgId()] = 1;
  if (b < curDataSourceMsgCnt_) --curDataSourceMsgCnt_;
  if (const std::int32_t l = getMsgIndexInLocal(msgId); l >= 0) {
    msgListInLocal_.erase(msgListInLocal_.begin() + l);
    isMsgListInLocalUpdate_ = true;
  }
  msgRecordCache_.erase(msgRecordCache_.begin() + b);
}

// ---- State -------------------------------------------------------------------

NRMsgRecordList NRMsgMemoryCacher::allCachedMsgRecords() const {
  Guard g(lock_);
  return NRMakeList(msgRecordCache_);
}

std::vector<std::int64_t> NRMsgMemoryCacher::gapMarkedMsgIds() const {
  Guard g(lock_);
  std::vector<std::int64_t> ids;
  for (const auto& [id, value] : msgGapInfo_) ids.push_back(id);
  return ids;
}

bool NRMsgMemoryCacher::hasGapMark(std::int64_t msgId) const {
  Guard g(lock_);
  return isMarked(msgId);
}

NRMessageList NRMsgMemoryCacher::localMsgList() const {
  Guard g(lock_);
  return NRMakeList(msgListInLocal_);
}

NRMessageList NRMsgMemoryCacher::refMsgListForBatch(std::int32_t batch) const {
  Guard g(lock_);
  const auto it = refMsgDictInLocal_.find(batch);
  return it == refMsgDictInLocal_.end() ? nullptr : it->second;
}

NRSimpleAccountList NRMsgMemoryCacher::refAccountListForBatch(std::int32_t batch) const {
  Guard g(lock_);
  const auto it = refSimpleAccountDictInLocal_.find(batch);
  return it == refSimpleAccountDictInLocal_.end() ? nullptr : it->second;
}

bool NRMsgMemoryCacher::isLocalDataDirty() const {
  Guard g(lock_);
  return isMsgListInLocalUpdate_;
}

bool NRMsgMemoryCacher::isDidLoadLocalMsg() const {
  Guard g(lock_);
  return isDidLoadLocalMsg_;
}

bool NRMsgMemoryCacher::isLoadLocalMsgFinish() const {
  Guard g(lock_);
  return isLoadLocalMsgFinish_;
}
