// The private-message page cache: merging refresh and further-page answers,
// gap marks, paging from the cache, trims and the readers.

#include "storage/NRPrivateMsgCacher.h"

#include <algorithm>
#include <mutex>

#include "foundation/MessageRecordTool.h"
#include "foundation/NRConfig.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Value.h"
#include "privatemsg/PrivateMsgCacherRules.h"

using Guard = std::lock_guard<pf::core::RecursiveLock>;
using namespace privatemsg;

NRPrivateMsgCacher::NRPrivateMsgCacher() = default;
NRPrivateMsgCacher::~NRPrivateMsgCacher() = default;

// ---- Properties ------------------------------------------------------------------

void NRPrivateMsgCacher::setPageType(std::int32_t pageType) {
  Guard g(lock_);
  pageType_ = pageType;
}

std::int32_t NRPrivateMsgCacher::pageType() const {
  Guard g(lock_);
  return pageType_;
}

void NRPrivateMsgCacher::setSessionId(NROptString sessionId) {
  Guard g(lock_);
  sessionId_ = std::move(sessionId);
}

NROptString NRPrivateMsgCacher::sessionId() const {
  Guard g(lock_);
  return sessionId_;
}

std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMsgCacher::newestRefreshMsgRecord() const {
  Guard g(lock_);
  return newestRefreshMsgRecord_;
}

std::shared_ptr<NRDataPrivateMessage> NRPrivateMsgCacher::newestRefreshMsgData() const {
  Guard g(lock_);
  return newestRefreshMsgData_;
}

// ---- Lookups ---------------------------------------------------------------------

std::int32_t NRPrivateMsgCacher::recordIndexForMsgId(std::int64_t msgId, bool serverOnly) const {
  for (std::size_t i = 0; i < arrPrivateMsgRecord_.size(); ++i) {
    const auto& r = *arrPrivateMsgRecord_[i];
    if (msgIdOf(r) == msgId && !(serverOnly && isLocalOnly(r))) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t NRPrivateMsgCacher::msgIndexForMsgId(std::int64_t msgId, bool serverOnly) const {
  for (std::size_t i = 0; i < arrPrivateMsg_.size(); ++i) {
    const auto& pm = *arrPrivateMsg_[i];
    if (msgIdOf(pm) == msgId && !(serverOnly && isLocalOnly(pm))) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::set<std::int64_t> NRPrivateMsgCacher::heldServerIds(bool receivedOnly) const {
  std::set<std::int64_t> ids;
  for (const auto& r : arrPrivateMsgRecord_)
    if (receivedOnly ? r->msgState() == kMsgStateReceived : !isLocalOnly(*r)) ids.insert(msgIdOf(*r));
  return ids;
}

std::int32_t NRPrivateMsgCacher::receivedRecordIndexFrom(std::int32_t from) const {
  for (auto i = static_cast<std::size_t>(std::max(from, 0)); i < arrPrivateMsgRecord_.size(); ++i)
    if (arrPrivateMsgRecord_[i]->msgState() == kMsgStateReceived) return static_cast<std::int32_t>(i);
  return -1;
}

std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMsgCacher::newestReceivedMsgRecord() const {
  Guard g(lock_);
  for (const auto& r : arrPrivateMsgRecord_)
    if (r->msgState() == kMsgStateReceived && r->messageRecord()) return r;
  return nullptr;
}

std::int32_t NRPrivateMsgCacher::recordIndexForPartner(const std::string& accountId) const {
  for (std::size_t i = 0; i < arrPrivateMsgRecord_.size(); ++i) {
    if (samePartner(partnerOf(*arrPrivateMsgRecord_[i]), accountId)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t NRPrivateMsgCacher::msgIndexForPartner(const std::string& accountId) const {
  for (std::size_t i = 0; i < arrPrivateMsg_.size(); ++i) {
    if (samePartner(partnerOf(*arrPrivateMsg_[i]), accountId)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

NRPrivateMsgCacher::Records NRPrivateMsgCacher::buildRecords(const Messages& msgList, const Users& users,
                                                             const NRSimpleAccountList& simpleAcctList) const {
  const auto built = MessageRecordTool::buildPrivateMessageRecordArrayWith(NRMakeList(msgList), NRMakeList(users),
                                                                           simpleAcctList);
  return built ? *built : Records{};
}

void NRPrivateMsgCacher::storeUsers(const Users& users) {
  for (const auto& u : users) {
    if (u && u->simpleAccount() && u->simpleAccount()->accountId()) {
      dictPrivateUser_[upperKey(*u->simpleAccount()->accountId())] = u;
    }
  }
}

void NRPrivateMsgCacher::postDeleteNotification(const std::set<std::int64_t>& ids) const {
  pf::core::Dictionary info;
  if (sessionId_) {
    pf::core::Array idArray;
    idArray.reserve(ids.size());
    for (const auto id : ids) idArray.emplace_back(id);
    info.emplace(kKeyForSessionIdOfSessionPage, pf::core::Value(*sessionId_));
    info.emplace(kKeyForDelMsgIdSetOfSessionPage, pf::core::Value(std::move(idArray)));
  }
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForDeletePrivateMsgInCache, pf::core::Value(),
                                                     pf::core::Value(std::move(info)));
}

// ---- Merges ----------------------------------------------------------------------

void NRPrivateMsgCacher::mergeForMainPage(Messages& newList, Users& users) {
  // 1. The cached entries of the partners the answer names.
  std::vector<std::int32_t> cachedMsgIndex(newList.size(), -1);
  std::set<std::string> answeredPartners;
  for (std::size_t i = 0; i < newList.size(); ++i) {
    const auto partner = partnerOf(*newList[i]);
    if (!partner) continue;
    answeredPartners.insert(upperKey(*partner));
    cachedMsgIndex[i] = msgIndexForPartner(*partner);
  }
  // 2. A conversation shows the server's newest message. Only a message of
  // this device the server does not list yet (being sent or failed) stays in
  // its place, as long as the server holds nothing newer.
  for (std::size_t i = 0; i < newList.size(); ++i) {
    if (cachedMsgIndex[i] < 0) continue;
    const auto& cached = arrPrivateMsg_[static_cast<std::size_t>(cachedMsgIndex[i])];
    if (isLocalOnly(*cached) && timeOf(*cached) >= timeOf(*newList[i])) newList[i] = cached;
  }
  // 3. Conversations started on this device that the server does not list yet.
  for (const auto& cached : arrPrivateMsg_) {
    if (!isLocalOnly(*cached)) continue;
    const auto partner = partnerOf(*cached);
    if (!partner || answeredPartners.count(upperKey(*partner))) continue;
    const auto user = dictPrivateUser_.find(upperKey(*partner));
    if (user == dictPrivateUser_.end()) continue;
    users.push_back(user->second);
    newList.push_back(cached);
    answeredPartners.insert(upperKey(*partner));
  }
  // 4.
  std::stable_sort(newList.begin(), newList.end(), newerFirst<NRDataPrivateMessage>);
  // 5. The answer to a refresh is the whole list as the server holds it: a
  // conversation it no longer names (emptied or deleted elsewhere) goes, and
  // those of this device that it does not know yet came over in step 3.
  arrPrivateMsg_.clear();
  arrPrivateMsgRecord_.clear();
}

namespace {

// Clocks of this device and the server may differ by this much.
constexpr std::int32_t kClockSlackSeconds = 300;

bool isPlainTextForMerge(const NRDataPrivateMessage& pm) {
  const auto& m = pm.message();
  auto empty = [](const auto& list) { return !list || list->empty(); };
  return m && m->content() && !m->content()->empty() && empty(m->imageUrls()) && empty(m->localImageUrls()) &&
         empty(m->videoArray()) && empty(m->localVideoArray()) && empty(m->audioArray()) &&
         empty(m->localAudioArray());
}

// The service's address of a picture message's one picture (an upload's
// answer, or a copy listed by the service); empty for other messages and for
// a picture whose upload never ended (it names only its local file).
std::string pictureAddressForMerge(const NRDataPrivateMessage& pm) {
  const auto& m = pm.message();
  auto empty = [](const auto& list) { return !list || list->empty(); };
  if (!m || !m->imageUrls() || m->imageUrls()->size() != 1 || !empty(m->videoArray()) ||
      !empty(m->localVideoArray()) || !empty(m->audioArray()) || !empty(m->localAudioArray()))
    return {};
  const std::string& address = m->imageUrls()->front();
  if (address.empty()) return {};
  if (m->localImageUrls())
    for (const auto& local : *m->localImageUrls())
      if (local == address) return {};
  return address;
}

// Whether `copy`, listed by the service as sent by the user, is the post of
// the local message `local`: a text with the same words written no earlier
// than it, or a picture at the address its upload was given.
bool isCopyOf(const NRDataPrivateMessage& copy, const NRDataPrivateMessage& local) {
  if (isPlainTextForMerge(local))
    return isPlainTextForMerge(copy) && copy.message()->content() == local.message()->content() &&
           timeOf(copy) >= timeOf(local) - kClockSlackSeconds;
  const std::string address = pictureAddressForMerge(local);
  return !address.empty() && pictureAddressForMerge(copy) == address;
}

}  // namespace

bool NRPrivateMsgCacher::isServiceCopyOf(const NRDataPrivateMessage& copy, const NRDataPrivateMessage& local) {
  return isCopyOf(copy, local);
}

std::int32_t NRPrivateMsgCacher::dropLocalSendsTheServerHas(const Messages& newList,
                                                           const std::set<std::int64_t>& confirmedIds) {
  // Oldest first on both sides; each copy stands in for one message, and
  // the copies of sends confirmed here for none.
  auto candidate = [](const NRDataPrivateMessage& pm) {
    return isPlainTextForMerge(pm) || !pictureAddressForMerge(pm).empty();
  };
  std::vector<std::shared_ptr<NRDataPrivateMessage>> copies;
  for (auto it = newList.rbegin(); it != newList.rend(); ++it) {
    const auto& pm = *it;
    if (pm->msgBox() == kBoxSent && !isLocalOnly(*pm) && candidate(*pm) && !confirmedIds.count(msgIdOf(*pm)))
      copies.push_back(pm);
  }
  std::vector<std::shared_ptr<NRDataPrivateMessage>> locals;
  for (auto it = arrPrivateMsg_.rbegin(); it != arrPrivateMsg_.rend(); ++it) {
    if ((*it)->msgBox() == kBoxSent && isLocalOnly(**it) && candidate(**it)) locals.push_back(*it);
  }
  std::set<std::int64_t> dropped;
  std::vector<bool> used(copies.size(), false);
  for (const auto& local : locals) {
    for (std::size_t i = 0; i < copies.size(); ++i) {
      if (used[i] || !isCopyOf(*copies[i], *local)) continue;
      used[i] = true;
      dropped.insert(msgIdOf(*local));
      break;
    }
  }
  if (dropped.empty()) return 0;
  std::erase_if(arrPrivateMsg_,
                [&dropped](const auto& pm) { return isLocalOnly(*pm) && dropped.count(msgIdOf(*pm)) > 0; });
  std::int32_t removedVisible = 0;
  for (std::int32_t i = static_cast<std::int32_t>(arrPrivateMsgRecord_.size()) - 1; i >= 0; --i) {
    const auto& r = arrPrivateMsgRecord_[static_cast<std::size_t>(i)];
    if (!isLocalOnly(*r) || !dropped.count(msgIdOf(*r))) continue;
    if (i < curDataSourceMsgCnt_) ++removedVisible;
    arrPrivateMsgRecord_.erase(arrPrivateMsgRecord_.begin() + i);
  }
  postDeleteNotification(dropped);
  return removedVisible;
}

std::int32_t NRPrivateMsgCacher::mergeForSessionPage(Messages& newList) {
  // 1. Confirmed sends the page covers leave: the server's copies take their
  // place. One older than the page's oldest message (sent in a run longer
  // than a page) keeps its place and its server id: the page does not reach
  // it.
  std::set<std::int64_t> listedIds;
  for (const auto& pm : newList) listedIds.insert(msgIdOf(*pm));
  const std::int64_t oldestListed = listedIds.empty() ? kOpenEndMsgId : *listedIds.begin();
  // (A confirmed send without an id of the service, 0 or below, leaves.)
  const auto older = [&](std::int64_t id) { return id > 0 && id < oldestListed && !listedIds.count(id); };
  const auto covered = [&](const NRDataPrivateMsgRecord& r) {
    return r.msgState() == kMsgStateSent && !older(msgIdOf(r));
  };
  std::set<std::int64_t> removedIds;
  std::int32_t removedVisible = 0;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(arrPrivateMsgRecord_.size()); ++i) {
    if (covered(*arrPrivateMsgRecord_[static_cast<std::size_t>(i)]) && i < curDataSourceMsgCnt_) ++removedVisible;
  }
  std::erase_if(arrPrivateMsgRecord_, [&](const auto& r) {
    if (!covered(*r)) return false;
    removedIds.insert(msgIdOf(*r));
    return true;
  });
  postDeleteNotification(removedIds);
  // 2. Their raw messages leave too; the local files are remembered.
  struct LocalMedia {
    NRStringList images;
    NRList<std::shared_ptr<NRDataVideo>> videos;
    NRList<std::shared_ptr<NRDataAudio>> audios;
  };
  std::map<std::int64_t, LocalMedia> remembered;
  std::set<std::int64_t> confirmedIds = removedIds;  // the server's ids of sends confirmed here
  std::erase_if(arrPrivateMsg_, [&](const auto& pm) {
    if (pm->msgState() != kMsgStateSent || older(msgIdOf(*pm))) return false;
    confirmedIds.insert(msgIdOf(*pm));
    if (const auto& m = pm->message()) {
      LocalMedia media;
      if (m->localImageUrls() && !m->localImageUrls()->empty()) media.images = m->localImageUrls();
      if (m->localVideoArray() && !m->localVideoArray()->empty()) media.videos = m->localVideoArray();
      if (m->localAudioArray() && !m->localAudioArray()->empty()) media.audios = m->localAudioArray();
      if (media.images || media.videos || media.audios) remembered[m->messageId()] = std::move(media);
    }
    return true;
  });
  // 3. Messages already held are not taken again (by the service's id: a
  // message of this device carries a serial of its own as its id).
  const auto held = heldServerIds();
  std::erase_if(newList, [&held](const auto& pm) { return held.count(msgIdOf(*pm)) > 0; });
  // 3b. A text or picture of this device still failed or being sent whose
  // post reached the server on a try whose answer was lost (the program
  // ended, the line broke): the page lists it as sent by the user, with the
  // same words no earlier than it was written, or with the picture its
  // upload was given. The server's copy takes its place, so it is not
  // offered, and sent, again.
  removedVisible += dropLocalSendsTheServerHas(newList, confirmedIds);
  // 4. The server's copy of a message sent here keeps its local files.
  for (const auto& pm : newList) {
    const auto found = remembered.find(msgIdOf(*pm));
    if (found == remembered.end() || !pm->message()) continue;
    if (found->second.images) pm->message()->setLocalImageUrls(found->second.images);
    if (found->second.videos) pm->message()->setLocalVideoArray(found->second.videos);
    if (found->second.audios) pm->message()->setLocalAudioArray(found->second.audios);
  }
  return removedVisible;
}

void NRPrivateMsgCacher::saveDataToCacheForRefresh(const NRPrivateMessageList& msgList,
                                                   const NRPrivateUserList& privateUserList,
                                                   const NRSimpleAccountList& simpleAcctList, bool hasGapEnd,
                                                   std::int32_t requestPageSize, std::int32_t* retNewMsgCnt) {
  Guard g(lock_);
  if (!msgList || msgList->empty()) return;

  Messages copy;
  for (const auto& pm : *msgList) {
    if (pm && pm->message()) copy.push_back(pm);
  }
  Users users;
  if (privateUserList) {
    for (const auto& u : *privateUserList) {
      if (u) users.push_back(u);
    }
  }
  if (isSessionPage()) {
    std::erase_if(copy, [](const auto& pm) { return pm->type() > kMaxSessionMsgType; });
  }

  // The page reaches what is held when it lists a message received here
  // before (sends of this device say nothing of what came between them):
  // no gap is left below it then, whatever the service says of its end.
  bool reachesHeld = false;
  if (isSessionPage()) {
    const auto held = heldServerIds(true);
    reachesHeld = std::any_of(copy.begin(), copy.end(), [&held](const auto& pm) { return held.count(msgIdOf(*pm)) > 0; });
  }

  // Earlier messages the reader loaded stay in view: the next refresh does
  // not hide them again.
  std::int32_t keptVisible = 0;
  if (isSessionPage()) {
    keptVisible = curDataSourceMsgCnt_ - mergeForSessionPage(copy);
  } else if (isMainPage()) {
    mergeForMainPage(copy, users);
  }

  const auto groupId = NRConfig::sharedInstance()->serialNumber();
  for (const auto& pm : copy) pm->setGroupId(groupId);
  if (simpleAcctList) {
    for (const auto& a : *simpleAcctList) {
      if (a) a->setGroupId(static_cast<std::int32_t>(groupId));
    }
  }
  arrPrivateMsg_.insert(arrPrivateMsg_.begin(), copy.begin(), copy.end());

  const Records records = buildRecords(copy, users, simpleAcctList);
  arrPrivateMsgRecord_.insert(arrPrivateMsgRecord_.begin(), records.begin(), records.end());
  if (isMainPage()) {
    removeDuplicateRecords();
    removeDuplicateMsgs();
  }

  if (!records.empty()) newestRefreshMsgRecord_ = records.front();
  if (!copy.empty()) newestRefreshMsgData_ = copy.front();
  if (simpleAcctList) dictSimpleAcct_[groupId] = NRMakeList(*simpleAcctList);
  storeUsers(users);

  isMsgListUpdate_ = true;
  if (retNewMsgCnt) *retNewMsgCnt = static_cast<std::int32_t>(copy.size());
  trimMsgList();

  const bool markGap = !hasGapEnd && !reachesHeld && !records.empty() && isSessionPage();
  const std::int64_t markedId = markGap ? msgIdOf(*records.back()) : 0;
  if (markGap) {
    curDataSourceMsgCnt_ = static_cast<std::int32_t>(records.size());
    gapInfo_.insert(markedId);
  } else {
    const auto total = static_cast<std::int32_t>(arrPrivateMsgRecord_.size());
    // More than a page in view means the reader loaded earlier messages.
    const auto shown = keptVisible > requestPageSize ? keptVisible + static_cast<std::int32_t>(records.size()) : 0;
    curDataSourceMsgCnt_ = std::min(total, std::max(requestPageSize, shown));
  }
  sortMsgRecordsList();
  if (markGap) {
    // Messages of this device that are newer than the page's oldest message
    // sort in among the new ones: everything down to the gap stays visible.
    curDataSourceMsgCnt_ = std::max(curDataSourceMsgCnt_, recordIndexForMsgId(markedId, true) + 1);
  }
  trimMsgRecords();
}

void NRPrivateMsgCacher::saveDataToCacheForGetMore(const NRPrivateMessageList& msgList,
                                                   const NRPrivateUserList& privateUserList,
                                                   const NRSimpleAccountList& simpleAcctList, bool hasGapEnd,
                                                   std::int32_t requestPageSize, std::int64_t refMsgId,
                                                   std::int64_t refEndMsgId, std::int32_t* retNewMsgCnt) {
  Guard g(lock_);
  const auto recordCount = [this] { return static_cast<std::int32_t>(arrPrivateMsgRecord_.size()); };
  if (!msgList || msgList->empty()) {
    curDataSourceMsgCnt_ = std::min(curDataSourceMsgCnt_ + curFetchMsgCntFromCacheForMore_, recordCount());
    gapInfo_.erase(refMsgId);
    return;
  }

  Messages copy;
  for (const auto& pm : *msgList) {
    if (pm && pm->message()) copy.push_back(pm);
  }
  if (isSessionPage()) {
    std::erase_if(copy, [](const auto& pm) { return pm->type() > kMaxSessionMsgType; });
  }
  Users users;
  if (privateUserList) {
    for (const auto& u : *privateUserList) {
      if (u) users.push_back(u);
    }
  }
  // A conversation's page is merged by the service's ids: what is held
  // already is not taken again, and a page that lists a message received
  // here before has reached what is held (no gap is left below it).
  bool reachesHeld = false;
  if (isSessionPage()) {
    const auto received = heldServerIds(true);
    reachesHeld = std::any_of(copy.begin(), copy.end(),
                              [&received](const auto& pm) { return received.count(msgIdOf(*pm)) > 0; });
    const auto held = heldServerIds();
    std::erase_if(copy, [&held](const auto& pm) { return held.count(msgIdOf(*pm)) > 0; });
  }
  Records records = buildRecords(copy, users, simpleAcctList);
  if (isMainPage()) {
    std::erase_if(copy, [this](const auto& pm) {
      const auto partner = partnerOf(*pm);
      return partner && msgIndexForPartner(*partner) >= 0;
    });
    std::erase_if(records, [this](const auto& r) {
      const auto partner = partnerOf(*r);
      return partner && recordIndexForPartner(*partner) >= 0;
    });
  }

  const auto groupId = NRConfig::sharedInstance()->serialNumber();
  for (const auto& pm : copy) pm->setGroupId(groupId);
  if (simpleAcctList) {
    for (const auto& a : *simpleAcctList) {
      if (a) a->setGroupId(static_cast<std::int32_t>(groupId));
    }
  }

  // Raw list: right after the reference message.
  const auto msgPos = msgIndexForMsgId(refMsgId, true);
  if (arrPrivateMsg_.empty() || msgPos == static_cast<std::int32_t>(arrPrivateMsg_.size()) - 1) {
    arrPrivateMsg_.insert(arrPrivateMsg_.end(), copy.begin(), copy.end());
  } else if (msgPos >= 0) {
    arrPrivateMsg_.insert(arrPrivateMsg_.begin() + msgPos + 1, copy.begin(), copy.end());
  }

  // Records: right after the reference record.
  const auto p = recordIndexForMsgId(refMsgId, true);
  const auto n = static_cast<std::int32_t>(records.size());
  if (arrPrivateMsgRecord_.empty() || p == recordCount() - 1) {
    arrPrivateMsgRecord_.insert(arrPrivateMsgRecord_.end(), records.begin(), records.end());
    // The answer fills what was missing below the reference record.
    if (n > 0) gapInfo_.erase(refMsgId);
    curDataSourceMsgCnt_ = recordCount();
  } else if (p >= 0) {
    arrPrivateMsgRecord_.insert(arrPrivateMsgRecord_.begin() + p + 1, records.begin(), records.end());
    gapInfo_.erase(refMsgId);
    if (refEndMsgId != kOpenEndMsgId && !hasGapEnd && !reachesHeld && isSessionPage()) {
      if (n > 0) gapInfo_.insert(msgIdOf(*records.back()));
      curDataSourceMsgCnt_ = p + 1 + n;
    } else {
      const std::int32_t remaining = requestPageSize - curFetchMsgCntFromCacheForMore_ - n;
      const std::int32_t available = recordCount() - p - 1 - n;
      std::int32_t k = 0;
      while (k < remaining && k < available) {
        if (isMarked(msgIdOf(*arrPrivateMsgRecord_[static_cast<std::size_t>(p + 1 + n + k)]))) break;
        ++k;
      }
      curDataSourceMsgCnt_ = p + 1 + n + k;
    }
  }

  if (isSessionPage() && p >= 0 && n > 0) {
    // The page went in below a message of the service; messages of this
    // device held below it take their places by time again, and every
    // record in view stays in view.
    std::set<const NRDataPrivateMsgRecord*> shown;
    for (std::int32_t i = 0; i < std::min(curDataSourceMsgCnt_, recordCount()); ++i)
      shown.insert(arrPrivateMsgRecord_[static_cast<std::size_t>(i)].get());
    sortMsgRecordsList();
    std::stable_sort(arrPrivateMsg_.begin(), arrPrivateMsg_.end(), newerFirst<NRDataPrivateMessage>);
    for (std::int32_t i = recordCount() - 1; i >= curDataSourceMsgCnt_; --i) {
      if (!shown.count(arrPrivateMsgRecord_[static_cast<std::size_t>(i)].get())) continue;
      curDataSourceMsgCnt_ = i + 1;
      break;
    }
  }

  storeUsers(users);
  if (simpleAcctList) dictSimpleAcct_[groupId] = NRMakeList(*simpleAcctList);
  trimMsgList();
  isMsgListUpdate_ = true;
  if (retNewMsgCnt) *retNewMsgCnt = static_cast<std::int32_t>(copy.size());
}

// ---- Duplicates and trims --------------------------------------------------------

void NRPrivateMsgCacher::removeDuplicateRecords() {
  std::set<std::string> seen;
  std::erase_if(arrPrivateMsgRecord_, [&seen](const auto& r) {
    const auto partner = partnerOf(*r);
    return !partner || !seen.insert(upperKey(*partner)).second;
  });
}

void NRPrivateMsgCacher::removeDuplicateMsgs() {
  std::set<std::string> seen;
  std::erase_if(arrPrivateMsg_, [&seen](const auto& pm) {
    const auto partner = partnerOf(*pm);
    return !partner || !seen.insert(upperKey(*partner)).second;
  });
}

void NRPrivateMsgCacher::trimMsgRecords() {
  const std::size_t limit = isSessionPage() ? kMaxRecordsForSessionPage : kMaxRecordsForMainPage;
  if (arrPrivateMsgRecord_.size() <= limit) return;
  for (std::size_t i = limit - 1; i < arrPrivateMsgRecord_.size(); ++i) {
    gapInfo_.erase(msgIdOf(*arrPrivateMsgRecord_[i]));
  }
  // Records of messages that are being sent or failed stay.
  std::set<std::int64_t> removedIds;
  Records kept(arrPrivateMsgRecord_.begin(), arrPrivateMsgRecord_.begin() + static_cast<std::ptrdiff_t>(limit));
  for (std::size_t i = limit; i < arrPrivateMsgRecord_.size(); ++i) {
    const auto& r = arrPrivateMsgRecord_[i];
    if (isLocalOnly(*r)) {
      kept.push_back(r);
    } else {
      removedIds.insert(msgIdOf(*r));
    }
  }
  arrPrivateMsgRecord_ = std::move(kept);
  postDeleteNotification(removedIds);
}

void NRPrivateMsgCacher::trimMsgList() {
  const std::size_t limit = isSessionPage() ? kMaxMsgsForSessionPage : kMaxMsgsForMainPage;
  if (arrPrivateMsg_.size() <= limit) return;
  // Messages that are being sent or failed are never cut.
  Messages kept(arrPrivateMsg_.begin(), arrPrivateMsg_.begin() + static_cast<std::ptrdiff_t>(limit));
  Messages removed;
  for (std::size_t i = limit; i < arrPrivateMsg_.size(); ++i) {
    (isLocalOnly(*arrPrivateMsg_[i]) ? kept : removed).push_back(arrPrivateMsg_[i]);
  }
  arrPrivateMsg_ = std::move(kept);
  if (isSessionPage()) {
    // Short accounts go with the last message of their page.
    std::set<std::uint32_t> keptGroups;
    for (const auto& pm : arrPrivateMsg_) keptGroups.insert(pm->groupId());
    for (const auto& pm : removed) {
      if (!keptGroups.count(pm->groupId())) dictSimpleAcct_.erase(pm->groupId());
    }
  } else {
    std::set<std::string> keptPartners;
    for (const auto& pm : arrPrivateMsg_) {
      if (const auto partner = partnerOf(*pm)) keptPartners.insert(upperKey(*partner));
    }
    for (const auto& pm : removed) {
      const auto partner = partnerOf(*pm);
      if (partner && !keptPartners.count(upperKey(*partner))) dictPrivateUser_.erase(upperKey(*partner));
    }
  }
}

void NRPrivateMsgCacher::sortMsgRecordsList() {
  Guard g(lock_);
  std::stable_sort(arrPrivateMsgRecord_.begin(), arrPrivateMsgRecord_.end(), newerFirst<NRDataPrivateMsgRecord>);
}

// ---- Paging from the cache ---------------------------------------------------------

bool NRPrivateMsgCacher::getNextPageMsgFromCache(std::int32_t requestPageSize, std::int64_t refMsgId,
                                                 std::int32_t* retMsgCnt, bool* retIsHasGap,
                                                 std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                                                 std::int64_t* retRefEndId, std::int32_t* retRefEndTime) {
  Guard g(lock_);
  curFetchMsgCntFromCacheForMore_ = 0;
  prevDataSourceMsgCnt_ = curDataSourceMsgCnt_;
  const auto total = static_cast<std::int32_t>(arrPrivateMsgRecord_.size());
  if (!retMsgCnt || !retIsHasGap || !retRefBeginId || !retRefBeginTime || !retRefEndId || !retRefEndTime) {
    return false;
  }
  if (curDataSourceMsgCnt_ > total) return false;
  const auto at = [this](std::int32_t i) -> const NRDataPrivateMsgRecord& {
    return *arrPrivateMsgRecord_[static_cast<std::size_t>(i)];
  };

  // The service is asked by its own ids: a gap ends at the first message
  // received from it held below (a message of this device has a serial as
  // its id, and sends say nothing of what came between them), or nowhere
  // when none is.
  const auto setEnd = [&](std::int32_t from) {
    const std::int32_t e = receivedRecordIndexFrom(from);
    *retRefEndId = e < 0 ? kOpenEndMsgId : msgIdOf(at(e));
    *retRefEndTime = e < 0 ? kOpenEndMsgTime : timeOf(at(e));
  };
  if (isMarked(refMsgId)) {
    *retMsgCnt = 0;
    *retIsHasGap = true;
    if (curDataSourceMsgCnt_ < 1 || curDataSourceMsgCnt_ >= total) return false;
    *retRefBeginId = refMsgId;
    *retRefBeginTime = timeOf(at(curDataSourceMsgCnt_ - 1));
    setEnd(curDataSourceMsgCnt_);
    return true;
  }

  const std::int32_t limit = std::max(0, std::min(requestPageSize, total - curDataSourceMsgCnt_));
  std::int32_t count = 0;
  for (std::int32_t i = curDataSourceMsgCnt_; i < curDataSourceMsgCnt_ + limit; ++i) {
    ++count;
    if (!isMarked(msgIdOf(at(i)))) continue;
    *retMsgCnt = count;
    *retIsHasGap = true;
    if (i + 1 >= total) return false;
    *retRefBeginId = msgIdOf(at(i));
    *retRefBeginTime = timeOf(at(i));
    setEnd(i + 1);
    curFetchMsgCntFromCacheForMore_ = count;
    if (count == requestPageSize) curDataSourceMsgCnt_ += count;
    return true;
  }

  *retMsgCnt = count;
  *retIsHasGap = false;
  // The rest is asked below the oldest message of the service the page
  // reaches (messages of this device below it sort in by time).
  std::int32_t last = curDataSourceMsgCnt_ + count - 1;
  while (isSessionPage() && last > 0 && isLocalOnly(at(last))) --last;
  if (last >= 0) {
    *retRefBeginId = msgIdOf(at(last));
    *retRefBeginTime = timeOf(at(last));
  }
  *retRefEndId = kOpenEndMsgId;
  *retRefEndTime = kOpenEndMsgTime;
  if (count == requestPageSize) curDataSourceMsgCnt_ += count;
  curFetchMsgCntFromCacheForMore_ = count;
  return true;
}

void NRPrivateMsgCacher::loadFirstPageMsgFromCache(std::int32_t count) {
  Guard g(lock_);
  curDataSourceMsgCnt_ = std::max(0, std::min(count, static_cast<std::int32_t>(arrPrivateMsgRecord_.size())));
}

// ---- Readers -----------------------------------------------------------------------

std::int32_t NRPrivateMsgCacher::numbersOfMsgRecordForDataSource() const {
  Guard g(lock_);
  return curDataSourceMsgCnt_;
}

std::int32_t NRPrivateMsgCacher::totalMsgRecordCnt() const {
  Guard g(lock_);
  return static_cast<std::int32_t>(arrPrivateMsgRecord_.size());
}

std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMsgCacher::msgRecordForCurIndex(std::int32_t index) const {
  Guard g(lock_);
  if (index < 0 || index >= curDataSourceMsgCnt_ || index >= static_cast<std::int32_t>(arrPrivateMsgRecord_.size())) {
    return nullptr;
  }
  return arrPrivateMsgRecord_[static_cast<std::size_t>(index)];
}

std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMsgCacher::lastMsgRecordForDataSource() const {
  Guard g(lock_);
  if (curDataSourceMsgCnt_ < 1 || curDataSourceMsgCnt_ > static_cast<std::int32_t>(arrPrivateMsgRecord_.size())) {
    return nullptr;
  }
  return arrPrivateMsgRecord_[static_cast<std::size_t>(curDataSourceMsgCnt_ - 1)];
}

NRPrivateMsgRecordList NRPrivateMsgCacher::msgRecordListOfNewAddForGetMore() const {
  Guard g(lock_);
  auto list = NRMakeList<std::shared_ptr<NRDataPrivateMsgRecord>>();
  const auto end = std::min(curDataSourceMsgCnt_, static_cast<std::int32_t>(arrPrivateMsgRecord_.size()));
  for (std::int32_t i = std::max(0, prevDataSourceMsgCnt_); i < end; ++i) {
    list->push_back(arrPrivateMsgRecord_[static_cast<std::size_t>(i)]);
  }
  return list;
}

std::shared_ptr<NRDataPrivateMessage> NRPrivateMsgCacher::msgDataForCurIndex(std::int32_t index) const {
  Guard g(lock_);
  if (index < 0 || index >= static_cast<std::int32_t>(arrPrivateMsg_.size())) return nullptr;
  return arrPrivateMsg_[static_cast<std::size_t>(index)];
}

std::shared_ptr<NRDataPrivateMessage> NRPrivateMsgCacher::msgDataForMsgId(std::int64_t msgId) const {
  Guard g(lock_);
  const auto i = msgIndexForMsgId(msgId);
  return i < 0 ? nullptr : arrPrivateMsg_[static_cast<std::size_t>(i)];
}

// ---- State -------------------------------------------------------------------------

NRPrivateMsgRecordList NRPrivateMsgCacher::allMsgRecords() const {
  Guard g(lock_);
  return NRMakeList(arrPrivateMsgRecord_);
}

NRPrivateMessageList NRPrivateMsgCacher::allMsgData() const {
  Guard g(lock_);
  return NRMakeList(arrPrivateMsg_);
}

std::vector<std::int64_t> NRPrivateMsgCacher::gapMarkedMsgIds() const {
  Guard g(lock_);
  return {gapInfo_.begin(), gapInfo_.end()};
}

bool NRPrivateMsgCacher::hasGapMark(std::int64_t msgId) const {
  Guard g(lock_);
  return isMarked(msgId);
}

std::shared_ptr<NRDataPrivateUser> NRPrivateMsgCacher::privateUserForAccountId(const std::string& accountId) const {
  Guard g(lock_);
  const auto found = dictPrivateUser_.find(upperKey(accountId));
  return found == dictPrivateUser_.end() ? nullptr : found->second;
}

std::vector<std::string> NRPrivateMsgCacher::privateUserKeys() const {
  Guard g(lock_);
  std::vector<std::string> keys;
  for (const auto& [key, user] : dictPrivateUser_) keys.push_back(key);
  return keys;
}

NRPrivateSimpleAcctDict NRPrivateMsgCacher::simpleAcctDict() const {
  Guard g(lock_);
  return dictSimpleAcct_;
}

bool NRPrivateMsgCacher::isMsgListUpdate() const {
  Guard g(lock_);
  return isMsgListUpdate_;
}
