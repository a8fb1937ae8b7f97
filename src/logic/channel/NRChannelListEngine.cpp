/*
 * Keeps the paged channel list of one content type: it merges in the stored copy, asks the service
 * for pages and tells the delegates how each load ended. Requests leave through sendPage, and the
 * reply comes back as a notification whose name carries the content type, so engines of different
 * types do not take each other's answers. requestContext_ marks a request as in flight, and the
 * reply, cancel and failure paths all test it first. A first page replaces the list and later
 * pages extend it; the page counter moves only once a page has arrived.
 */
#include "logic/NRChannelListEngine.h"

#include <map>
#include <set>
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

// Looks in userInfo first and then in object. Null means that neither holds a channel list
// response, which channelListNotification counts as a failed load.
std::shared_ptr<NRGetChannelListResponse> responseOf(const pf::core::Notification& n) {
  auto response = n.userInfo.objectAs<NRGetChannelListResponse>();
  if (!response) response = n.object.objectAs<NRGetChannelListResponse>();
  return response;
}

}  // namespace

// The type is printed as a number, since to_string promotes the byte to int: type 2 listens on the
// base name followed by "_2".
NRChannelListEngine::NRChannelListEngine(std::uint8_t contentType)
    : contentType_(contentType),
      notificationName_(std::string(kNotificationOfGetChannelList) + "_" + std::to_string(contentType)) {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, notificationName_, [this](const pf::core::Notification& n) { channelListNotification(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

NRChannelListEngine::~NRChannelListEngine() {
  // The observers captured a bare this, so they have to go before the engine does; a later
  // notification would otherwise call into freed memory.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (requestContext_) NRHandlerQueue::sharedInstance()->cancelRequest(requestContext_);
}

template <class F>
void NRChannelListEngine::report(F call) {
  // A copy: a delegate may add or remove delegates while it is told.
  for (const auto& delegate : nr_lists::liveEntries(delegates_)) call(*delegate);
}

// ---- stored list ----------------------------------------------------------------------

void NRChannelListEngine::loadChannelDataInBackground() {
  auto stored = NRUnityCacheManager::shareInstance()->loadChannelListWithType(contentType_);
  if (stored && !stored->empty()) {
    ChannelListManagerSetChannelList(*stored);
  } else {
    // Nothing to compare with: the next first page asks for everything.
    NRConfig::removeLastUpdateTimeForChannelList(contentType_);
    NRConfig::removeLastHashCodeForChannelList(contentType_);
  }
  // Taken before the hop to the main thread, so the delegates hear the count as it stood after
  // this load. With nothing stored, total_ is still whatever it was before.
  const std::int32_t count = total_;
  pf::core::performOnMainThread(
      [this, count] { report([&](NRChannelListManagerReportDelegate& d) { d.ChannelListManagerLocalDataDidLoaded(count); }); },
      true);
}

// Merges by channel id and keeps the entry already held when both sides have one. Holding 3 and 5
// and given 9, 5, 2, the list becomes 3, 5, 2, 9: new channels follow in ascending id because they
// come out of a map. For an id given twice the later entry wins.
void NRChannelListEngine::ChannelListManagerSetChannelList(const NRChannelList& list) {
  std::map<std::int32_t, std::shared_ptr<NRDataChannel>> incoming;
  for (const auto& channel : list)
    if (channel) incoming[channel->channelId()] = channel;
  std::set<std::int32_t> held;
  for (const auto& channel : channelList_)
    if (channel) held.insert(channel->channelId());
  for (const auto& [id, channel] : incoming)
    if (!held.count(id)) channelList_.push_back(channel);
  // Without a reply from the service the number held stands in for the total.
  total_ = static_cast<std::int32_t>(channelList_.size());
}

// ---- pages ----------------------------------------------------------------------------

void NRChannelListEngine::ChannelListManagerLoadFirstPage() {
  // Drops the running request so that its answer is no longer taken. The list held so far stays
  // visible until the new page arrives.
  ChannelListManagerCancelRequest();
  sendPage(1, false);
}

void NRChannelListEngine::channelListManagerLoadNextPage() {
  ChannelListManagerCancelRequest();
  // pageNavi_ is the last page that arrived, so a failed page is simply asked for again: after
  // page 2 this asks for 3, and still for 3 if that one failed.
  sendPage(pageNavi_ + 1, true);
}

void NRChannelListEngine::sendPage(std::int32_t pageNo, bool needErrorDeal) {
  auto request = std::make_shared<NRGetChannelListRequest>();
  request->setPriority(500);
  request->setNotificationName(notificationName_);
  request->setPageNo(pageNo);
  request->setPageSize(kPageSize);
  request->setTimestamp(NRConfig::getLastUpdateTimeForChannelList(contentType_));
  request->setHashcode(NRConfig::getLastHashCodeForChannelList(contentType_));
  request->setContentType(contentType_);
  request->setNeedErrorDeal(needErrorDeal);
  // The reply handler takes the page number from here, not from the response.
  requestedPage_ = pageNo;
  request_ = request;
  requestContext_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  // No context means nothing was queued and no reply will follow, so the failure is reported at
  // once, before the call that asked for the page returns.
  if (!requestContext_) {
    request_.reset();
    report([](NRChannelListManagerReportDelegate& d) { d.ChannelListManagerFailedToLoadList(); });
  }
}

void NRChannelListEngine::channelListNotification(const pf::core::Notification& notification) {
  // Only a response that names a different request is dropped below. One without a request, or a
  // notification without a response, counts as the answer to the request in flight.
  const auto response = responseOf(notification);
  // Only the answer of the request in flight counts.
  if (!requestContext_ || (response && response->request() && response->request() != request_)) return;
  // Done before any delegate is told, so a delegate may ask for another page from its callback and
  // the new request is not wiped here.
  forgetRequest();
  // A failure leaves the list, the page number and the saved timestamp and hash code as they were.
  if (!response || response->commomErrorType() != 0 || response->iRet() != 0 || response->ret() != 0) {
    report([](NRChannelListManagerReportDelegate& d) { d.ChannelListManagerFailedToLoadList(); });
    return;
  }
  NRConfig::setLastUpdateTimeForChannelList(contentType_, response->timestamp());
  NRConfig::setLastHashCodeForChannelList(contentType_, response->hashcode());
  pageNavi_ = requestedPage_;
  if (pageNavi_ == 1) channelList_.clear();
  // This is the service's total, not the number held; hasMore_ comes from comparing the two.
  total_ = response->total();
  const auto& page = response->channelList();
  const auto n = static_cast<std::int32_t>(page.size());
  for (const auto& channel : page)
    if (channel) channelList_.push_back(channel);
  const auto c = static_cast<std::int32_t>(channelList_.size());
  hasMore_ = static_cast<std::uint32_t>(c) < static_cast<std::uint32_t>(total_);
  // A first page gives one report or the other: 20 channels of 50 are reported as a first page of
  // 20, while 12 of 12 are reported only as the complete list.
  if (pageNavi_ == 1) {
    if (total_ > c) {
      report([&](NRChannelListManagerReportDelegate& d) { d.ChannelListManagerDidLoadFirstPage(n); });
    } else {
      report([&](NRChannelListManagerReportDelegate& d) { d.ChannelListManagerDidGetTotalList(c); });
    }
    return;
  }
  report([&](NRChannelListManagerReportDelegate& d) { d.ChannelListManagerDidLoadNextPage(n); });
  // The page that completes the list gives two reports: with 20 held and 30 more of 50 arriving, a
  // next page of 30 and then a total list of 50.
  if (total_ <= c) {
    NRUnityCacheManager::shareInstance()->saveOrUpdateChannelList(channelList_, contentType_);
    report([&](NRChannelListManagerReportDelegate& d) { d.ChannelListManagerDidGetTotalList(c); });
  }
}

void NRChannelListEngine::allRequestsCancelled() {
  // With nothing in flight there is no load to fail, and the delegates hear nothing.
  if (!requestContext_) return;
  forgetRequest();
  report([](NRChannelListManagerReportDelegate& d) { d.ChannelListManagerFailedToLoadList(); });
}

// ---- state ----------------------------------------------------------------------------

void NRChannelListEngine::forgetRequest() {
  requestContext_.reset();
  request_.reset();
}

// Silent towards the delegates: whoever cancels gets no failure report.
void NRChannelListEngine::ChannelListManagerCancelRequest() {
  if (!requestContext_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(requestContext_);
  forgetRequest();
}

void NRChannelListEngine::ChannelListManagerCleanup() {
  ChannelListManagerCancelRequest();
  channelList_.clear();
  // -1 stands for a total not known yet, and page 0 makes the next page asked for page 1. The
  // delegates stay registered.
  total_ = -1;
  hasMore_ = false;
  pageNavi_ = 0;
}

void NRChannelListEngine::ChannelListManagerAddDelegate(const NRChannelListDelegateRef& delegate) {
  if (delegate) nr_lists::addWeakOnce(delegates_, delegate);
}

void NRChannelListEngine::ChannelListManagerRemoveDelegate(const NRChannelListDelegateRef& delegate) {
  nr_lists::removeWeak(delegates_, delegate);
  // When the last delegate leaves, the list is emptied and a running request is cancelled, so a
  // delegate added later starts from nothing.
  if (delegates_.empty()) ChannelListManagerCleanup();
}
