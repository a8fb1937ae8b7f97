/*
 * Holds a paged message list, either for one fixed channel or, when built without a channel id,
 * one list shared by whichever channel is asked for. Pages are chained by reference: the time and
 * id of the last message received go out with the request for the next page. Replies arrive as
 * notifications and are taken only while requestContext_ is set; a first page replaces the list
 * and later ones extend it. Delegates are told the channel id the request was sent for.
 */
#include "logic/NRChannelMsgListHolder.h"

#include <utility>

#include "../comments/ListReplySupport.h"
#include "foundation/AccountFace.h"
#include "foundation/MessageRecords.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::shared_ptr<NRGetChannelMsgListResponse> responseOfInChannelMsgListHolder(const pf::core::Notification& n) {
  auto response = n.userInfo.objectAs<NRGetChannelMsgListResponse>();
  if (!response) response = n.object.objectAs<NRGetChannelMsgListResponse>();
  return response;
}

// Type 1 with channel 7 ends in "_contentType_1_channelId_7", and without a channel in
// "_contentType_1", so the replies for one channel do not reach the holder of another.
std::string notificationNameFor(std::uint8_t contentType, std::optional<std::int32_t> channelId) {
  std::string name = std::string(kNotificationOfGetChannelMsgList) + "_contentType_" + std::to_string(contentType);
  if (channelId) name += "_channelId_" + std::to_string(*channelId);
  return name;
}

}  // namespace

NRChannelMsgListHolder::NRChannelMsgListHolder(std::uint8_t contentType, std::optional<std::int32_t> channelId)
    : contentType_(contentType), channelId_(channelId), notificationName_(notificationNameFor(contentType, channelId)) {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, notificationName_,
                     [this](const pf::core::Notification& n) { channelMsgListNotification(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
  center.addObserver(self, kNotificationForAccountFaceSaved,
                     [this](const pf::core::Notification& n) { nr_lists::takeAccountFace(n, msgList_); });
}

NRChannelMsgListHolder::~NRChannelMsgListHolder() {
  // The callbacks hold a bare this and must be gone before the object is.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (requestContext_) NRHandlerQueue::sharedInstance()->cancelRequest(requestContext_);
}

template <class F>
void NRChannelMsgListHolder::report(F call) {
  // A copy: a delegate may add or remove delegates while it is told.
  for (const auto& delegate : nr_lists::liveEntries(delegates_)) call(*delegate);
}

void NRChannelMsgListHolder::reportFailed(std::int32_t channelId) {
  report([&](NRChannelMsgListManagerReportDelegate& d) { d.ChannelMsgListManagerFailedToLoadList(channelId); });
}

void NRChannelMsgListHolder::loadFirstPage(std::int32_t channelId) {
  // A channel of its own starts empty at once; the shared list is replaced
  // only when the new first page arrived.
  if (channelId_) cleanup();
  // After a cleanup there is nothing left to cancel; for the shared list this is what stops the
  // earlier request.
  cancelRequest();
  // A holder with its own channel goes by that one and ignores the argument.
  sendPage(channelId_.value_or(channelId), 1, false);
}

void NRChannelMsgListHolder::loadNextPage(std::int32_t channelId) {
  cancelRequest();
  sendPage(channelId_.value_or(channelId), pageNavi_ + 1, true);
}

// A negative total means nothing was loaded since the last cleanup, so the first page is asked
// for. The result is the number of messages held now, and storing it stops the next call from
// sending again: after a cleanup the first call sends a request and normally gives 0, and the
// second just gives 0.
std::int32_t NRChannelMsgListHolder::totalCount(std::int32_t channelId) {
  if (total_ < 0) {
    cancelRequest();
    sendPage(channelId_.value_or(channelId), 1, false);
  }
  total_ = static_cast<std::int32_t>(msgList_.size());
  return total_;
}

void NRChannelMsgListHolder::sendPage(std::int32_t channelId, std::int32_t page, bool next) {
  auto request = std::make_shared<NRGetChannelMsgListRequest>();
  request->setPriority(500);
  request->setNotificationName(notificationName_);
  request->setPageSize(kPageSize);
  request->setChannelId(channelId);
  request->setContentType(contentType_);
  request->setNavigation(next ? 1 : 0);
  // A first page has no message to continue from, so the reference is set only for a next page.
  if (next) {
    request->setRefTime(refTime_);
    request->setRefMsgId(refMsgId_);
  }
  requestedPage_ = page;
  // Kept past forgetRequest, because the reply and the cancellation still need the channel id for
  // their reports.
  requestedChannel_ = channelId;
  request_ = request;
  requestContext_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!requestContext_) {
    request_.reset();
    reportFailed(channelId);
  }
}

void NRChannelMsgListHolder::channelMsgListNotification(const pf::core::Notification& notification) {
  const auto response = responseOfInChannelMsgListHolder(notification);
  // Only the answer of the request in flight counts.
  if (!requestContext_ || (response && response->request() && response->request() != request_)) return;
  // Cleared before the reports, so a delegate that loads another page from its callback keeps its
  // new request.
  forgetRequest();
  const std::int32_t channelId = requestedChannel_;
  if (!response || response->commomErrorType() != 0 || response->iRet() != 0 || response->ret() != 0) {
    reportFailed(channelId);
    return;
  }
  pageNavi_ = requestedPage_;
  total_ = response->totalMessage();
  const auto& page = response->msgRecordList();
  const auto n = static_cast<std::int32_t>(page.size());
  // Reset first: an empty page, or one whose last entry is null, leaves no reference behind.
  // Otherwise the last entry, here and not the end of msgList_, sets where the next page
  // continues.
  refTime_ = 0;
  refMsgId_ = 0;
  if (!page.empty() && page.back()) {
    refTime_ = page.back()->time();
    refMsgId_ = page.back()->msgId();
  }
  if (pageNavi_ == 1) msgList_.clear();
  for (const auto& record : page)
    if (record) msgList_.push_back(record);
  hasMore_ = response->hasNext() != 0;
  // The reports use copies, because a delegate may change the holder while it is told; a call to
  // totalCount, for one, overwrites total_.
  const bool more = hasMore_;
  if (pageNavi_ == 1) {
    const std::int32_t total = total_;
    // Unlike a later page, a first page gives two reports: with 20 messages of 95, a first page of
    // 20 and then a total of 95.
    report([&](NRChannelMsgListManagerReportDelegate& d) { d.ChannelMsgListManagerDidLoadFirstPage(n, more, channelId); });
    report([&](NRChannelMsgListManagerReportDelegate& d) { d.ChannelMsgListManagerDidGetTotalList(total, channelId); });
  } else {
    report([&](NRChannelMsgListManagerReportDelegate& d) { d.ChannelMsgListManagerDidLoadNextPage(n, more, channelId); });
  }
}

void NRChannelMsgListHolder::allRequestsCancelled() {
  if (!requestContext_) return;
  forgetRequest();
  reportFailed(requestedChannel_);
}

void NRChannelMsgListHolder::forgetRequest() {
  requestContext_.reset();
  request_.reset();
}

void NRChannelMsgListHolder::cancelRequest() {
  if (!requestContext_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(requestContext_);
  forgetRequest();
}

// pageNavi_ goes back to 1, not 0, so a next page asked for straight after is numbered 2 and its
// reply is appended to the emptied list.
void NRChannelMsgListHolder::cleanup() {
  cancelRequest();
  msgList_.clear();
  total_ = -1;
  pageNavi_ = 1;
  refMsgId_ = 0;
  refTime_ = 0;
  hasMore_ = false;
}

void NRChannelMsgListHolder::addDelegate(const NRChannelMsgListDelegateRef& delegate) {
  if (delegate) nr_lists::addWeakOnce(delegates_, delegate);
}

void NRChannelMsgListHolder::removeDelegate(const NRChannelMsgListDelegateRef& delegate) {
  nr_lists::removeWeak(delegates_, delegate);
  // With no delegate left, the messages are released and a running request is cancelled.
  if (delegates_.empty()) cleanup();
}
