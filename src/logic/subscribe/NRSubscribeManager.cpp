/*
 * Keeps the list of kept topics, fetched page by page from the server and saved to the local
 * store. A load cancels the request before it, sendPage() remembers the new one, and reply()
 * accepts only its answer, then updates the total, the reference point of the next page and the
 * list before telling the delegates. Topics kept or dropped locally edit the same list and total
 * without a request. The object has to be owned by a shared_ptr, because the cancel-all handling
 * calls shared_from_this().
 */
#include "logic/NRSubscribeManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "../comments/ListReplySupport.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRUnityCacheManager.h"

namespace {

std::mutex sharedSubscribeManagerMutex;
std::shared_ptr<NRSubscribeManager>& sharedSubscribeManagerSlot() {
  static std::shared_ptr<NRSubscribeManager> s;
  return s;
}

// At most this many further pages follow a first page.
constexpr std::int32_t kLastNavigation = 2;

}  // namespace

std::shared_ptr<NRSubscribeManager> NRSubscribeManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedSubscribeManagerMutex);
  if (!sharedSubscribeManagerSlot()) sharedSubscribeManagerSlot() = std::make_shared<NRSubscribeManager>();
  return sharedSubscribeManagerSlot();
}

std::shared_ptr<NRSubscribeManager> NRSubscribeManager::setSharedManager(std::shared_ptr<NRSubscribeManager> m) {
  // Null is allowed and makes the next shareManager() build a fresh manager.
  std::lock_guard<std::mutex> g(sharedSubscribeManagerMutex);
  return std::exchange(sharedSubscribeManagerSlot(), std::move(m));
}

NRSubscribeManager::NRSubscribeManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The destructor removes the observers by this same address.
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, kSubscribeManagerTopicResult, [this](const pf::core::Notification& n) { reply(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allCancelled(); });
}

NRSubscribeManager::~NRSubscribeManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (netWorkRequest_) NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
}

void NRSubscribeManager::subscribeManagerAddDelegate(const NRSubscribeDelegateRef& delegate) {
  nr_lists::addWeakOnce(delegates_, delegate);
}

void NRSubscribeManager::subscribeManagerRemoveDelegate(const NRSubscribeDelegateRef& delegate) {
  nr_lists::removeWeak(delegates_, delegate);
}

template <class F>
void NRSubscribeManager::report(F call) {
  // The loop runs over a copy, so a delegate may add or remove delegates from inside its call. One
  // that has been destroyed fails to lock and is skipped.
  const auto delegates = delegates_;
  for (const auto& weak : delegates)
    if (auto d = weak.lock()) call(*d);
}

NRKeptTopicList NRSubscribeManager::subscribeManagerGetTopicList() { return topicList_; }

// Pages count from 0, so nothing more is offered once page 2 has arrived, whatever the total.
// Before that, 50 rows of a total of 120 mean more, and so does the total of -1 left by a cleanup,
// as it equals no size.
bool NRSubscribeManager::subscribeManagerHasMoreToLoad() {
  if (pageNav_ >= kLastNavigation) return false;
  return static_cast<std::int64_t>(topicList_.size()) != totalTopicCount_;
}

void NRSubscribeManager::subscribeManagerLoadHomePage() {
  cancelOutstanding();
  sendPage(0);
}

// The cancel comes before the check, so a request in flight is dropped even when there is nothing
// more to load, and no delegate hears of either. After a cleanup pageNav_ is -1 and this loads
// page 0.
void NRSubscribeManager::subscribeManagerLoadNextPage() {
  cancelOutstanding();
  if (!subscribeManagerHasMoreToLoad()) return;
  sendPage(pageNav_ + 1);
}

// Resets only the state in memory; the saved list and the delegates stay. A total of -1 stands for
// not known yet.
void NRSubscribeManager::subscribeManagerCleanup() {
  cancelOutstanding();
  topicList_.clear();
  totalTopicCount_ = -1;
  pageSize_ = 50;
  pageNav_ = -1;
  refTime_ = 0;
  refTopicId_ = 0;
}

void NRSubscribeManager::keptTopicChanged(std::int64_t topicId, const std::string& text, bool kept) {
  // Matches by id or by text. An id of 0 counts as no id, so then the text alone decides.
  auto same = [&](const auto& t) {
    return t && ((topicId != 0 && t->topicId() == topicId) || (t->text() && *t->text() == text));
  };
  bool changed = false;
  if (kept) {
    // A topic without text, or one already listed, changes nothing and is not saved again.
    if (text.empty() || std::any_of(topicList_.begin(), topicList_.end(), same)) return;
    auto topic = std::make_shared<NRDataTopic>();
    topic->setTopicId(topicId);
    topic->setText(text);
    topicList_.insert(topicList_.begin(), topic);
    // An unknown total stays -1 and is not counted up to 0; a known 3 becomes 4.
    if (totalTopicCount_ >= 0) ++totalTopicCount_;
    changed = true;
  } else {
    const auto before = topicList_.size();
    std::erase_if(topicList_, same);
    changed = topicList_.size() != before;
    // The guard keeps the total from falling below 0 and leaves an unknown one alone.
    if (changed && totalTopicCount_ > 0) --totalTopicCount_;
  }
  if (!changed) return;
  if (auto store = NRUnityCacheManager::shareInstance()) store->saveKeptTopic(topicList_);
  // Keeps the -1 of an unknown total from being saved as an amount.
  if (totalTopicCount_ >= 0)
    if (auto config = NRConfig::sharedInstance()) config->saveAmountOfKeptTopic(totalTopicCount_);
}

void NRSubscribeManager::updateUserInputTopics(const std::vector<std::string>& topics) {
  if (auto store = NRUnityCacheManager::shareInstance()) store->updateUserInputTopics(topics);
}

std::vector<std::string> NRSubscribeManager::loadUserInputTopics() {
  auto store = NRUnityCacheManager::shareInstance();
  // No store and no saved list both end as an empty vector.
  const auto topics = store ? store->loadUserInputTopics() : nullptr;
  return topics ? *topics : std::vector<std::string>{};
}

// Clearing sent_ is what makes a late answer harmless, since reply() compares against it.
// Delegates are not told.
void NRSubscribeManager::cancelOutstanding() {
  if (netWorkRequest_) NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
  netWorkRequest_.reset();
  sent_.reset();
}

void NRSubscribeManager::sendPage(std::int32_t navigation) {
  auto request = std::make_shared<NRGetKeptTopicListRequest>();
  request->setPriority(500);
  request->setNotificationName(kSubscribeManagerTopicResult);
  request->setPageSize(pageSize_);
  // The narrowing loses nothing: the callers pass 0, or pageNav_ + 1, which the check before it
  // limits to 2.
  request->setNavigation(static_cast<std::uint8_t>(navigation));
  // The first page starts without a reference; later ones continue from the last topic of the page
  // before.
  request->setRefTime(navigation == 0 ? 0 : refTime_);
  request->setRefTopicId(navigation == 0 ? 0 : refTopicId_);
  if (navigation == 0) request->setNeedErrorDeal(true);
  sent_ = request;
  netWorkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  // The queue took no request, so no reply will come and the failure is reported at once.
  if (!netWorkRequest_) {
    sent_.reset();
    report([](NRSubscribeManagerReportDelegate& d) { d.subscribeManagerDidFailedLoadTopicList(nr_lists::kUnknownFailure); });
  }
}

void NRSubscribeManager::reply(const pf::core::Notification& n) {
  auto response = n.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = n.object.objectAs<NRBaseResponse>();
  // Only the answer to the request in flight counts.
  if (!response || !sent_ || response->request() != sent_) return;
  // The cast holds because sendPage() puts no other kind of request into sent_.
  const auto request = std::static_pointer_cast<NRGetKeptTopicListRequest>(sent_);
  // Cleared before any delegate is called, so a load started from inside a callback is not wiped
  // out afterwards.
  netWorkRequest_.reset();
  sent_.reset();
  const auto page = std::dynamic_pointer_cast<NRGetKeptTopicListResponse>(response);
  // A failure leaves the list, the total and pageNav_ untouched, so the same page can be asked for
  // again.
  if (!page || !response->isUsable()) {
    const auto code = nr_lists::failureCode({response->commomErrorType(), response->iRet(), response->ret()});
    report([&](NRSubscribeManagerReportDelegate& d) { d.subscribeManagerDidFailedLoadTopicList(code); });
    return;
  }
  const std::int32_t navigation = request->navigation();
  NRKeptTopicList topics;
  for (const auto& t : page->topicList())
    if (t) topics.push_back(t);
  // Counted before duplicates and topics without text are sorted out: delegates may hear 50 while
  // the list grew by 47.
  const auto count = static_cast<std::int32_t>(topics.size());

  totalTopicCount_ = page->total();
  if (auto config = NRConfig::sharedInstance()) config->saveAmountOfKeptTopic(totalTopicCount_);
  const auto total = totalTopicCount_;
  report([&](NRSubscribeManagerReportDelegate& d) { d.subscribeManagerDidUpdateTotalTopicCount(total); });

  // Taken before topics is moved from below, and from the last topic received, even if that one is
  // then left out of the list.
  refTime_ = topics.empty() ? 0 : topics.back()->time();
  refTopicId_ = topics.empty() ? 0 : topics.back()->topicId();
  pageNav_ = navigation;
  if (navigation != 0) {
    // A topic already listed keeps its place. The shown rows need no null check, because both this
    // method and keptTopicChanged() add only non-null topics.
    for (const auto& t : topics) {
      const bool listed = std::any_of(topicList_.begin(), topicList_.end(),
                                      [&](const auto& shown) { return shown->topicId() == t->topicId(); });
      if (!listed) topicList_.push_back(t);
    }
  } else {
    topicList_ = std::move(topics);
  }
  std::erase_if(topicList_, [](const auto& t) { return !t->text() || t->text()->empty(); });
  if (auto store = NRUnityCacheManager::shareInstance()) store->saveKeptTopic(topicList_);
  report([&](NRSubscribeManagerReportDelegate& d) {
    if (navigation != 0)
      d.subscribeManagerDidLoadNextPageWithCount(count);
    else
      d.subscribeManagerDidLoadHomePageWithCount(count);
  });
}

void NRSubscribeManager::allCancelled() {
  if (!sent_) return;
  // Held weakly, so the waiting task does not keep the manager alive.
  std::weak_ptr<NRSubscribeManager> weak = std::static_pointer_cast<NRSubscribeManager>(shared_from_this());
  pf::core::performOnMainThread([weak, sent = sent_] {
    auto self = weak.lock();
    // Does nothing if the answer came after all or another load has replaced the request. Holding
    // sent also keeps the old request alive, so a new one cannot have the same address.
    if (!self || self->sent_ != sent) return;
    self->netWorkRequest_.reset();
    self->sent_.reset();
    self->report([](NRSubscribeManagerReportDelegate& d) { d.subscribeManagerDidFailedLoadTopicList(nr_lists::kUnknownFailure); });
  });
}
