/*
 * Keeps the list of messages the user has kept, loads it page by page and remembers the outcome of
 * keep and un-keep requests made elsewhere. Several page requests may be outstanding at once:
 * pending_ holds them, and reply matches each answer to its own request by identity. A home page
 * replaces the list, and a next page is appended without repeats. takenKeeps_ holds keep answers
 * newer than the list and overrides it until a loaded page brings the message again.
 */
#include "logic/NRCollectionManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "../comments/ListReplySupport.h"
#include "foundation/AccountFace.h"
#include "foundation/MessageRecords.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

// The reply of every keep and un-keep of a message.
constexpr const char* kKeepReplyNotification = "NotificationOfKeepMsg";

std::mutex sharedCollectionManagerMutex;
std::shared_ptr<NRCollectionManager>& sharedCollectionManagerSlot() {
  static std::shared_ptr<NRCollectionManager> s;
  return s;
}

}  // namespace

// Also meets a need of allCancelled, which calls shared_from_this and so requires the manager to
// be owned by a shared_ptr.
std::shared_ptr<NRCollectionManager> NRCollectionManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedCollectionManagerMutex);
  if (!sharedCollectionManagerSlot()) sharedCollectionManagerSlot() = std::make_shared<NRCollectionManager>();
  return sharedCollectionManagerSlot();
}

std::shared_ptr<NRCollectionManager> NRCollectionManager::setSharedManager(std::shared_ptr<NRCollectionManager> m) {
  std::lock_guard<std::mutex> g(sharedCollectionManagerMutex);
  // Hands the old manager back to the caller; after a null the next shareManager creates one.
  return std::exchange(sharedCollectionManagerSlot(), std::move(m));
}

NRCollectionManager::NRCollectionManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, kNotificationGetFavorites, [this](const pf::core::Notification& n) { reply(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allCancelled(); });
  center.addObserver(self, kKeepReplyNotification, [this](const pf::core::Notification& n) { keepTaken(n); });
  center.addObserver(self, kNotificationForAccountFaceSaved,
                     [this](const pf::core::Notification& n) { nr_lists::takeAccountFace(n, collectsArray_); });
}

NRCollectionManager::~NRCollectionManager() {
  // The observers captured this directly and must not outlive it.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRCollectionManager::collectManagerAddDelegate(const NRCollectionDelegateRef& delegate) {
  nr_lists::addWeakOnce(delegates_, delegate);
}

void NRCollectionManager::collectManagerRemoveDelegate(const NRCollectionDelegateRef& delegate) {
  nr_lists::removeWeak(delegates_, delegate);
}

template <class F>
void NRCollectionManager::report(F call) {
  // Walks a copy, so a delegate may add or remove delegates while it is told. Locking skips those
  // already gone and keeps the others alive for the length of the call.
  const auto delegates = delegates_;
  for (const auto& weak : delegates)
    if (auto d = weak.lock()) call(*d);
}

NRCollectList NRCollectionManager::collectManagerGetCollectsList() { return collectsArray_; }

// A noted keep answer comes before the list, which may be older: with 42 still listed but noted as
// un-kept, the result is not kept. A message found in neither is unknown rather than not kept,
// because only the loaded pages can be searched.
std::int32_t NRCollectionManager::collectManagerKeptState(std::int64_t msgId) {
  if (auto taken = takenKeeps_.find(msgId); taken != takenKeeps_.end())
    return taken->second ? kNRKeptStateKept : kNRKeptStateNotKept;
  for (const auto& record : collectsArray_)
    if (record && record->msgId() == msgId) return kNRKeptStateKept;
  return kNRKeptStateUnknown;
}

void NRCollectionManager::keepTaken(const pf::core::Notification& n) {
  auto response = n.object.objectAs<NRBaseResponse>();
  if (!response) response = n.userInfo.objectAs<NRBaseResponse>();
  if (!response) return;
  // Null when the reply belongs to another kind of request; then no state can be noted for a
  // message.
  const auto request = std::dynamic_pointer_cast<NRKeepMsgResquest>(response->request());
  // An un-keep of a message that is not among the favourites leaves it out, as asked.
  const bool outAlready = request && request->keepType() == 1 && response->answersNothingToRemove();
  // A successful change makes the known total stale, so it is set to unknown. An un-keep that
  // found nothing to remove leaves the total but is still noted below; other failures change
  // nothing.
  if (response->isUsable()) totalCount_ = -1;
  else if (!outAlready) return;
  // Keep type 0 notes the message as kept, and any other type as not kept.
  if (request) takenKeeps_[request->messageId()] = request->keepType() == 0;
}

// A page from the service replaces the notes for the messages on it, so the list answers for them
// again. Notes for messages not on the page stay.
void NRCollectionManager::forgetTakenKeeps(const NRCollectList& page) {
  for (const auto& record : page)
    if (record) takenKeeps_.erase(record->msgId());
}

// Works on the local list alone: no request is sent, no delegate is told, and totalCount_ and the
// paging reference stay as they are. False means the message was not listed.
bool NRCollectionManager::collectManagerRemoveCollectMsg(std::int64_t msgId) {
  auto it = std::find_if(collectsArray_.begin(), collectsArray_.end(),
                         [msgId](const auto& record) { return record && record->msgId() == msgId; });
  if (it == collectsArray_.end()) return false;
  collectsArray_.erase(it);
  return true;
}

// Zero references ask for the start of the list. The old entries stay until the reply replaces
// them.
void NRCollectionManager::collectManagerRequestHomePageData() {
  pageNav_ = 0;
  refMId_ = 0;
  refTime_ = 0;
  refAmount_ = 0;
  requestMoreData();
}

void NRCollectionManager::collectManagerRequestNextPageData() {
  // After the last page nothing is sent and no delegate is told, so callers should not wait for a
  // report.
  if (!hasMore_) return;
  pageNav_ = 1;
  requestMoreData();
}

std::int32_t NRCollectionManager::collectManagerGetNumberOfCollectMsgCount() {
  // Does not wait for the answer: an unknown total is normally returned as -1, and the real number
  // comes later through collectManagerDidLoadTotalCount.
  if (totalCount_ < 0) collectManagerRequestHomePageData();
  return totalCount_;
}

void NRCollectionManager::collectManagerCleanup() {
  totalCount_ = -1;
  pageNav_ = 0;
  refMId_ = 0;
  refTime_ = 0;
  refAmount_ = 0;
  collectsArray_.clear();
  // Without the notes and the list, each message counts as unknown again until a page or a keep
  // answer arrives.
  takenKeeps_.clear();
}

void NRCollectionManager::requestMoreData() {
  auto request = std::make_shared<NRGetKeptMsgRequest>();
  request->setPriority(500);
  request->setNotificationName(kNotificationGetFavorites);
  request->setPNav(pageNav_);
  request->setPSize(pageSize_);
  request->setRefMId(refMId_);
  request->setRefTime(refTime_);
  request->setRefAmount(refAmount_);
  request->setNeedErrorDeal(false);
  netWorkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!netWorkRequest_) {
    // Read before the reports, as a delegate may start another load and change pageNav_.
    const bool next = pageNav_ == 1;
    report([&](NRCollectionManagerReportDelegate& d) {
      if (next)
        d.collectManagerDidFailedLoadNextPageData(nr_lists::kUnknownFailure);
      else
        d.collectManagerDidFailedLoadHomePageData(nr_lists::kUnknownFailure);
    });
    return;
  }
  // Earlier requests still outstanding keep going; each is answered once.
  pending_.push_back(request);
  // Told only for a request that was queued; a refused one goes straight to the failure report.
  report([](NRCollectionManagerReportDelegate& d) { d.collectManagerWillBeginLoading(); });
}

void NRCollectionManager::reply(const pf::core::Notification& n) {
  auto response = n.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = n.object.objectAs<NRBaseResponse>();
  if (!response) return;
  // An answer to a request that is not pending is dropped. As the entry is erased once found, a
  // second answer to the same request is dropped too.
  const auto sent = std::find(pending_.begin(), pending_.end(), response->request());
  if (sent == pending_.end()) return;
  // The static cast holds because requestMoreData, the one place that fills pending_, adds just
  // this type.
  const auto request = std::static_pointer_cast<NRGetKeptMsgRequest>(*sent);
  pending_.erase(sent);
  if (pending_.empty()) netWorkRequest_.reset();
  // Taken from the request and not from pageNav_, which a later request may have changed by now.
  const bool next = request->pNav() == 1;
  // A reply of another response type gives null here and is reported as a failure, even if it is
  // usable in itself.
  const auto page = std::dynamic_pointer_cast<NRGetKeptMsgResponse>(response);
  if (!page || !response->isUsable()) {
    const auto code = nr_lists::failureCode({response->commomErrorType(), response->iRet(), response->ret()});
    report([&](NRCollectionManagerReportDelegate& d) {
      if (next)
        d.collectManagerDidFailedLoadNextPageData(code);
      else
        d.collectManagerDidFailedLoadHomePageData(code);
    });
    return;
  }
  refAmount_ = page->nextReferAmount();
  refTime_ = static_cast<std::int32_t>(page->nextReferTime());
  const auto& records = page->keptMsgListFinal();
  if (next) {
    hasMore_ = page->hasNext() != 0;
    std::vector<std::shared_ptr<NRDataMsgRecord>> fresh;
    for (const auto& r : records)
      if (r) fresh.push_back(r);
    // For every record already shown, the first repeat in the page is dropped.
    for (const auto& shown : collectsArray_) {
      // With 9, 8, 7 shown and 7, 6, 5 arriving, only 6 and 5 are added. Neither side holds null
      // here, since nulls are skipped wherever the two lists are filled.
      auto repeat = std::find_if(fresh.begin(), fresh.end(), [&](const auto& r) { return r->msgId() == shown->msgId(); });
      if (repeat != fresh.end()) fresh.erase(repeat);
    }
    forgetTakenKeeps(fresh);
    collectsArray_.insert(collectsArray_.end(), fresh.begin(), fresh.end());
    // A page made up of repeats alone leaves the reference id where it was.
    if (!fresh.empty()) refMId_ = fresh.back()->msgId();
    const bool more = hasMore_;
    report([&](NRCollectionManagerReportDelegate& d) { d.collectManagerDidLoadNextPageData(more); });
  } else if (request->pNav() == 0) {
    hasMore_ = page->hasNext() != 0;
    totalCount_ = page->tNum();
    const auto total = totalCount_;
    // Sent before the list is replaced, so a delegate that reads the list in this callback still
    // sees the old one.
    report([&](NRCollectionManagerReportDelegate& d) { d.collectManagerDidLoadTotalCount(total); });
    NRCollectList fresh;
    for (const auto& r : records)
      if (r) fresh.push_back(r);
    // The first page is what the service keeps now: an empty one (the last
    // kept message deleted, perhaps by its author) empties the list.
    forgetTakenKeeps(fresh);
    collectsArray_ = std::move(fresh);
    // The id of the last entry is where the next page continues; an empty list goes back to 0.
    refMId_ = collectsArray_.empty() ? 0 : collectsArray_.back()->msgId();
    const bool more = hasMore_;
    report([&](NRCollectionManagerReportDelegate& d) { d.collectManagerDidLoadHomePageData(more); });
  }
}

void NRCollectionManager::allCancelled() {
  if (pending_.empty()) return;
  // Held weakly, because the manager may be gone by the time the main thread gets to the block.
  std::weak_ptr<NRCollectionManager> weak = std::static_pointer_cast<NRCollectionManager>(shared_from_this());
  // The copy fixes which requests were cancelled; one sent after this point is not failed along
  // with them.
  pf::core::performOnMainThread([weak, cancelled = pending_] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& request : cancelled) {
      auto it = std::find(self->pending_.begin(), self->pending_.end(), request);
      // Answered in the meantime, so it must not be reported a second time.
      if (it == self->pending_.end()) continue;
      // Removed before the report, so a late answer no longer matches. The loop walks the copy, so
      // a delegate that adds a request does not disturb it.
      self->pending_.erase(it);
      const bool next = std::static_pointer_cast<NRGetKeptMsgRequest>(request)->pNav() == 1;
      self->report([&](NRCollectionManagerReportDelegate& d) {
        if (next)
          d.collectManagerDidFailedLoadNextPageData(nr_lists::kUnknownFailure);
        else
          d.collectManagerDidFailedLoadHomePageData(nr_lists::kUnknownFailure);
      });
    }
    // A delegate may have started a new load while being told; its handle is then kept.
    if (self->pending_.empty()) self->netWorkRequest_.reset();
  });
}
