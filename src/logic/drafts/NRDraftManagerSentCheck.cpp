// NRDraftManager, posts on their way when the program ended: the reads that
// tell whether each reached the service, and settling them once read (gone
// from the drafts when found, offered again when every list that could hold
// it was read without it).
#include <algorithm>
#include <string>
#include <string_view>

#include "DraftManagerShared.h"
#include "foundation/AccountIds.h"
#include "foundation/DraftRecord.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRContextNumber.h"
#include "logic/NRDraftManager.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRLookOnlyRead.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRUnityCacheManager.h"

namespace {

// The reads that tell whether posts on their way when the program ended
// reached the service: the size of each page read.
constexpr std::int32_t kSentCheckPageSize = 50;
// A comment's post type, and the comments of a message ("getMsgsByThread").
constexpr std::uint8_t kCommentPostType = 4;
constexpr std::uint8_t kThreadComments = 1;

// The text with its web addresses left out and runs of spaces as one space.
std::string withoutAddresses(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  auto startsAt = [&](std::size_t at, std::string_view prefix) { return text.substr(at, prefix.size()) == prefix; };
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < text.size()) {
    if (startsAt(i, "http://") || startsAt(i, "https://")) {
      while (i < text.size() && !space(text[i])) ++i;
      continue;
    }
    if (space(text[i])) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
      ++i;
      continue;
    }
    out.push_back(text[i++]);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The oldest message of a page (by time, then id).
std::shared_ptr<NRDataMessage> oldestOf(const std::vector<std::shared_ptr<NRDataMessage>>& page) {
  std::shared_ptr<NRDataMessage> oldest;
  for (const auto& m : page)
    if (m && (!oldest || m->time() < oldest->time() || (m->time() == oldest->time() && m->messageId() < oldest->messageId())))
      oldest = m;
  return oldest;
}

}  // namespace

bool NRDraftManager::sentAs(const NRDraftType& draft, const NRDataMessage& message, const NROptString& account) {
  if (!nrids::sameAccountId(message.author(), account)) return false;
  if (message.wqId() != draft.wqId()) return false;
  if (static_cast<double>(message.time()) < draft.sendingSince() - kSentClockSlack) return false;
  const auto postType = draft.postType();
  if ((postType == 1 || postType == 2 || postType == 4) && message.parentId() != draft.relMessageId()) return false;
  const std::string sent = draft.wallTopic().value_or(std::string()) + draft.content().value_or(std::string());
  return withoutAddresses(sent) == withoutAddresses(message.content().value_or(std::string()));
}

void NRDraftManager::checkUnsettled() {
  if (unsettled_.empty() || !sentChecks_.empty()) return;
  if (auto retry = std::exchange(sentCheckRetry_, nullptr)) retry->invalidate();
  const auto account = NRConfig::unOfCurrentUser();
  if (!account) return;
  sentSeen_.clear();
  sentListsRead_.clear();
  sentPageEnds_.clear();
  auto queue = NRHandlerQueue::sharedInstance();
  auto own = std::make_shared<NRGetMsgListRequest>();
  own->setHostId(account);
  own->setMsgType(1);
  own->setPageSize(kSentCheckPageSize);
  own->setContext(NRContextNumber::make(0));
  std::vector<std::pair<std::shared_ptr<NRBaseRequest>, SentList>> requests{{own, {SentListKind::Own, 0}}};
  const auto asked = [&requests](const SentList& list) {
    return std::any_of(requests.begin(), requests.end(), [&list](const auto& r) { return r.second == list; });
  };
  for (const auto& d : unsettled_) {
    if (d->wqId() != 0 && !asked({SentListKind::Group, d->wqId()})) {
      auto group = std::make_shared<NRGetWQMsgListRequest>();
      group->setWqId(d->wqId());
      group->setWqType(d->wqType());
      group->setPageSize(kSentCheckPageSize);
      group->setContext(NRContextNumber::make(d->wqId()));
      requests.push_back({group, {SentListKind::Group, d->wqId()}});
    }
    // A comment stands among the comments of the message it answers only.
    if (d->postType() == kCommentPostType && !asked({SentListKind::Comments, d->relMessageId()})) {
      auto comments = std::make_shared<NRGetMsgsByThreadRequest>();
      comments->setMsgType(kThreadComments);
      comments->setMessageId(d->relMessageId());
      comments->setNavigation(0);
      comments->setPageSize(kSentCheckPageSize);
      comments->setNeedRoot(0);
      comments->setContext(NRContextNumber::make(d->relMessageId()));
      requests.push_back({comments, {SentListKind::Comments, d->relMessageId()}});
    }
  }
  for (const auto& [request, list] : requests) {
    request->setPriority(500);
    request->setNotificationName(std::string(nr_draft_manager::kNotificationOfSentCheck));
    request->setNeedErrorDeal(false);
    request->setMaxRetryCount(1);
    if (auto handler = queue->addRequest(request)) sentChecks_.emplace_back(handler, list);
  }
}

void NRDraftManager::sentListRead(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  if (!response || !response->request()) return;
  const auto it = std::find_if(sentChecks_.begin(), sentChecks_.end(), [&](const auto& check) {
    return check.first && check.first->request() == response->request();
  });
  if (it == sentChecks_.end()) return;
  const SentList list = it->second;
  sentChecks_.erase(it);
  const bool read = response->isUsable();
  const auto add = [this](const auto& messages) { sentSeen_.insert(sentSeen_.end(), messages.begin(), messages.end()); };
  bool listed = false;
  std::vector<std::shared_ptr<NRDataMessage>> page;
  bool more = false;
  if (auto own = std::dynamic_pointer_cast<NRGetMsgListResponse>(response); own && read) {
    page = own->msgList();
    more = own->hasNext() != 0;
    listed = true;
  } else if (auto group = std::dynamic_pointer_cast<NRGetWQMsgListResponse>(response); group && read) {
    page = group->msgList();
    more = group->hasNext() != 0;
    listed = true;
  } else if (auto comments = std::dynamic_pointer_cast<NRGetMsgsByThreadResponse>(response); comments && read) {
    page = comments->msgList();
    more = comments->hasNext() != 0;
    listed = true;
  } else if (list.first == SentListKind::Comments && response->answersMessageGone()) {
    // The commented message is gone: it holds no comment any more.
    listed = true;
  }
  add(page);
  // A list is read once it reaches past every post it may hold that is not
  // found yet (or has nothing older): a page is never taken for the list.
  if (listed && !(more && readOlderPage(list, oldestOf(page)))) sentListsRead_.push_back(list);
  if (sentChecks_.empty()) settleUnsettled();
}

bool NRDraftManager::readOlderPage(const SentList& list, const std::shared_ptr<NRDataMessage>& oldest) {
  if (!oldest) return false;
  // A page that brings nothing older than the one before ends the list (it
  // would be asked for again and again).
  const auto end = std::make_pair(oldest->time(), oldest->messageId());
  if (const auto last = sentPageEnds_.find(list); last != sentPageEnds_.end() && end >= last->second) return false;
  sentPageEnds_[list] = end;
  const auto account = NRConfig::unOfCurrentUser();
  const bool wanted = std::any_of(unsettled_.begin(), unsettled_.end(), [&](const NRDraftRef& d) {
    const bool inList = list.first == SentListKind::Own        ? d->postType() != kCommentPostType
                        : list.first == SentListKind::Group    ? d->wqId() == list.second
                                                               : d->postType() == kCommentPostType &&
                                                                     d->relMessageId() == list.second;
    if (!inList || static_cast<double>(oldest->time()) < d->sendingSince() - kSentClockSlack) return false;
    return std::none_of(sentSeen_.begin(), sentSeen_.end(), [&](const auto& m) { return m && sentAs(*d, *m, account); });
  });
  if (!wanted) return false;
  std::shared_ptr<NRBaseRequest> request;
  if (list.first == SentListKind::Own) {
    auto own = std::make_shared<NRGetMsgListRequest>();
    own->setHostId(account);
    own->setMsgType(1);
    own->setNavigation(1);
    own->setPageSize(kSentCheckPageSize);
    own->setRefMsgId(oldest->messageId());
    own->setRefTime(oldest->time());
    request = own;
  } else if (list.first == SentListKind::Group) {
    const auto draft = std::find_if(unsettled_.begin(), unsettled_.end(),
                                    [&](const NRDraftRef& d) { return d->wqId() == list.second; });
    auto group = std::make_shared<NRGetWQMsgListRequest>();
    group->setWqId(list.second);
    group->setWqType(draft != unsettled_.end() ? (*draft)->wqType() : 0);
    group->setNavigation(1);
    group->setPageSize(kSentCheckPageSize);
    group->setRefMsgId(oldest->messageId());
    group->setRefTime(oldest->time());
    request = group;
  } else {
    auto comments = std::make_shared<NRGetMsgsByThreadRequest>();
    comments->setMsgType(kThreadComments);
    comments->setMessageId(list.second);
    comments->setNavigation(1);
    comments->setPageSize(kSentCheckPageSize);
    comments->setRefMsgId(oldest->messageId());
    comments->setRefTime(oldest->time());
    comments->setNeedRoot(0);
    request = comments;
  }
  // No page cache serves it or takes it: the lists on screen show nothing of it.
  request->setContext(std::make_shared<NRLookOnlyRead>());
  request->setPriority(500);
  request->setNotificationName(std::string(nr_draft_manager::kNotificationOfSentCheck));
  request->setNeedErrorDeal(false);
  request->setMaxRetryCount(1);
  auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!handler) return false;
  sentChecks_.emplace_back(handler, list);
  return true;
}

void NRDraftManager::settleUnsettled() {
  const auto account = NRConfig::unOfCurrentUser();
  const auto read = [this](SentListKind kind, std::int64_t id) {
    return std::find(sentListsRead_.begin(), sentListsRead_.end(), SentList{kind, id}) != sentListsRead_.end();
  };
  auto caches = NRUnityCacheManager::shareInstance();
  bool changed = false;
  NRDraftList still;
  for (const auto& d : unsettled_) {
    // Each message is the post of one draft at most.
    const auto found = std::find_if(sentSeen_.begin(), sentSeen_.end(), [&](const auto& m) {
      return m && sentAs(*d, *m, account);
    });
    if (found != sentSeen_.end()) {
      sentSeen_.erase(found);
      caches->deleteDraftWithIndex(d->idx());
      clearMediaAttachment(d->idx(), true);
      changed = true;
      continue;
    }
    // Not there: offered again only once every list that could hold it was read.
    if (!read(SentListKind::Own, 0) || (d->wqId() != 0 && !read(SentListKind::Group, d->wqId())) ||
        (d->postType() == kCommentPostType && !read(SentListKind::Comments, d->relMessageId()))) {
      still.push_back(d);
      continue;
    }
    caches->markDraftSending(d->idx(), 0);
    d->setSendingSince(0);
    drafts_.push_back(d);
    changed = true;
  }
  unsettled_ = std::move(still);
  sentSeen_.clear();
  sentListsRead_.clear();
  // A list could not be read (the service away): asked again a little later,
  // so that an open list follows once the service is back.
  if (!unsettled_.empty() && !sentCheckRetry_) {
    std::weak_ptr<NRDraftManager> weak = std::static_pointer_cast<NRDraftManager>(shared_from_this());
    sentCheckRetry_ = pf::core::Timer::scheduled(kSentCheckRetry, false, [weak](pf::core::Timer&) {
      auto self = weak.lock();
      if (!self) return;
      self->sentCheckRetry_.reset();
      self->checkUnsettled();
    });
  }
  if (!changed) return;
  std::stable_sort(drafts_.begin(), drafts_.end(),
                   [](const NRDraftRef& a, const NRDraftRef& b) { return a->compare(*b) < 0; });
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfDraftUpdated);
}
