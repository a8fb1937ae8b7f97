/*
 * Loads messages around a position page by page into one cached list and tells a single, weakly
 * held delegate how each request went. A request goes to NRHandlerQueue and is noted in pending_;
 * its reply returns as a notification, which listReply matches to that entry before it updates the
 * list and paging marks. aroundMsgGetMore continues from the last message and the marks left by
 * the previous reply. The list and map instances are built with different notification names,
 * which keeps their replies apart.
 */
#include "logic/NRAroundMsgManager.h"

#include <cmath>
#include <mutex>
#include <utility>

#include "../comments/ListReplySupport.h"
#include "foundation/AccountFace.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRTimeLineMessageEngine.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/NRMessageRecordLayout.h"

namespace {

std::mutex sharedAroundMsgManagerMutex;
std::shared_ptr<NRAroundMsgManager>& listSlot() {
  static std::shared_ptr<NRAroundMsgManager> slot;
  return slot;
}
std::shared_ptr<NRAroundMsgManager>& mapSlot() {
  static std::shared_ptr<NRAroundMsgManager> slot;
  return slot;
}

constexpr std::int32_t kCommandPriorityInAroundMsgManager = 500;
// Message type of an original post.
constexpr std::uint8_t kOriginalMessageType = 1;

// Turns degrees into whole millionths, cutting toward zero: 39.9087654 becomes 39908765, and
// -0.0000019 becomes -1, not -2.
std::int64_t microDegrees(double degrees) {
  return static_cast<std::int64_t>(std::trunc(degrees * 1'000'000.0));
}

}  // namespace

std::shared_ptr<NRAroundMsgManager> NRAroundMsgManager::sharedInstance() {
  std::lock_guard<std::mutex> g(sharedAroundMsgManagerMutex);
  auto& slot = listSlot();
  if (!slot) slot = std::make_shared<NRAroundMsgManager>(kNotificationOfGetAroundMsg);
  return slot;
}

std::shared_ptr<NRAroundMsgManager> NRAroundMsgManager::sharedMapInstance() {
  std::lock_guard<std::mutex> g(sharedAroundMsgManagerMutex);
  auto& slot = mapSlot();
  if (!slot) slot = std::make_shared<NRAroundMsgManager>(kNotificationOfGetAroundMsgMap);
  return slot;
}

// Hands the former list manager back to the caller. After a null argument the next sharedInstance
// call makes a fresh one.
std::shared_ptr<NRAroundMsgManager> NRAroundMsgManager::setSharedInstance(std::shared_ptr<NRAroundMsgManager> manager) {
  std::lock_guard<std::mutex> g(sharedAroundMsgManagerMutex);
  return std::exchange(listSlot(), std::move(manager));
}

std::shared_ptr<NRAroundMsgManager> NRAroundMsgManager::setSharedMapInstance(
    std::shared_ptr<NRAroundMsgManager> manager) {
  std::lock_guard<std::mutex> g(sharedAroundMsgManagerMutex);
  return std::exchange(mapSlot(), std::move(manager));
}

// The handlers capture a bare this, so they must be gone before the object is; the destructor
// removes them by the same self key.
NRAroundMsgManager::NRAroundMsgManager(std::string notificationName) : notifyNameMsg_(std::move(notificationName)) {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, notifyNameMsg_, [this](const pf::core::Notification& n) { listReply(n); });
  center.addObserver(self, kNotificationForAddForgedMsg,
                     [this](const pf::core::Notification& n) { forgedMessage(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
  center.addObserver(self, kNotificationForAccountFaceSaved,
                     [this](const pf::core::Notification& n) { nr_lists::takeAccountFace(n, msgRecordList_); });
}

NRAroundMsgManager::~NRAroundMsgManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  for (const auto& p : pending_) NRHandlerQueue::sharedInstance()->cancelRequest(p.handler);
}

void NRAroundMsgManager::aroundMsgSetDelegate(const NRAroundMsgDelegateRef& delegate) { delegate_ = delegate; }

// Dropping the delegate also cancels what is in flight, but the cached list stays for the next
// delegate.
void NRAroundMsgManager::aroundMsgRemoveDelegate() {
  delegate_.reset();
  aroundMsgCancel();
}

// With pending_ emptied, a late reply that names a cancelled request finds no entry in listReply
// and is ignored.
void NRAroundMsgManager::aroundMsgCancel() {
  for (const auto& p : pending_) NRHandlerQueue::sharedInstance()->cancelRequest(p.handler);
  pending_.clear();
}

void NRAroundMsgManager::aroundMsgClearCache() { msgRecordList_.clear(); }

NRAroundMsgList NRAroundMsgManager::aroundMsgGetMsgList() { return msgRecordList_; }

std::shared_ptr<NRDataGpsInfo> NRAroundMsgManager::aroundMsgGetGpsInfo() { return gpsInfo_; }

void NRAroundMsgManager::reportFailed(std::int32_t code) {
  if (auto delegate = delegate_.lock()) delegate->aroundmsgGetFailed(code);
}

// ---- requests ----------------------------------------------------------------------

std::shared_ptr<NRGetAroundMsgListRequest> NRAroundMsgManager::makeRequest() const {
  auto request = std::make_shared<NRGetAroundMsgListRequest>();
  request->setPriority(kCommandPriorityInAroundMsgManager);
  request->setNotificationName(notifyNameMsg_);
  request->setRadius(1);
  request->setPageSize(kPageSize);
  request->setAutoSearch(1);
  return request;
}

// Replaces any request in flight, yet leaves the old list in place until a good reply arrives, so
// a failed refresh keeps the earlier messages at hand.
void NRAroundMsgManager::firstPage(const std::optional<pf::core::Bytes>& lbsData,
                                   const std::optional<pf::geo::Coordinate>& coordinate, std::int32_t aroundType) {
  aroundMsgCancel();
  auto request = makeRequest();
  // -1 in the three marks stands for no earlier page; listReply later reads a lastMsgId of 0 or
  // less as a refresh.
  request->setLastMsgId(-1);
  request->setLastRadius(-1);
  request->setLastGridId(-1);
  if (coordinate) {
    request->setLatitude(microDegrees(coordinate->latitude));
    request->setLongitude(microDegrees(coordinate->longitude));
    request->setRequestFrom(1);
    request->setAroundType(aroundType);
  } else {
    // Kept because aroundMsgGetMore sends the same position data again.
    lbsData_ = lbsData;
    request->setLbsData(lbsData);
    request->setRequestFrom(0);
  }
  send(request);
}

void NRAroundMsgManager::aroundMsgGetMsgWithLBSData(const pf::core::Bytes& lbsData) {
  firstPage(lbsData, std::nullopt, 0);
}

void NRAroundMsgManager::aroundMsgGetMsgWithMarsCoordinate(const pf::geo::Coordinate& coordinate) {
  firstPage(std::nullopt, coordinate, 0);
}

void NRAroundMsgManager::aroundMsgGetPicsWithMarsCoordinate(const pf::geo::Coordinate& coordinate) {
  firstPage(std::nullopt, coordinate, 1);
}

void NRAroundMsgManager::aroundMsgGetMore() {
  auto request = makeRequest();
  request->setLbsData(lbsData_);
  // An empty list gives -1 as the last id, so the reply is then handled as a first page and
  // replaces the list.
  const auto& last = msgRecordList_.empty() ? nullptr : msgRecordList_.back();
  request->setLastMsgId(last ? last->msgId() : -1);
  request->setLastRadius(lastRadius_);
  request->setLastGridId(lastGridId_);
  request->setRequestFrom(0);
  send(request);
}

void NRAroundMsgManager::send(const std::shared_ptr<NRGetAroundMsgListRequest>& request) {
  auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
  // Without a handler no reply will come, so the failure is told at once, before the calling
  // request method returns.
  if (!handler) {
    reportFailed(nr_lists::kUnknownFailure);
    return;
  }
  pending_.push_back({request, std::move(handler)});
}

// ---- replies -----------------------------------------------------------------------

void NRAroundMsgManager::listReply(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRGetAroundMsgListResponse>();
  if (!response) response = notification.object.objectAs<NRGetAroundMsgListResponse>();
  // The answer of one of the requests in flight: by its request, else the oldest.
  auto it = pending_.begin();
  if (response && response->request()) {
    it = std::find_if(pending_.begin(), pending_.end(),
                      [&](const Pending& p) { return p.request == response->request(); });
  }
  if (it == pending_.end()) return;
  // Copied out first, since erase invalidates the iterator. The entry leaves pending_ before any
  // delegate call, so a delegate may cancel or send again from inside its callback.
  const auto request = it->request;
  pending_.erase(it);
  if (!response) {
    reportFailed(nr_lists::kUnknownFailure);
    return;
  }
  // One nonzero status is enough to fail the page; the cached list and paging marks are then left
  // as they were.
  if (response->commomErrorType() != 0 || response->iRet() != 0 || response->ret() != 0) {
    reportFailed(nr_lists::failureCode({response->commomErrorType(), response->iRet(), response->ret()}));
    return;
  }
  // Judged by the request, not the reply: a refresh was sent with -1, whereas a last id such as
  // 5021 makes this page an addition.
  const bool firstPage = request->lastMsgId() <= 0;
  if (firstPage) {
    gpsInfo_ = response->gpsInfo();
    msgRecordList_.clear();
  }
  const auto& records = response->msgRecordList();
  for (const auto& record : records) {
    if (record) msgRecordList_.push_back(record);
  }
  // Stored before the delegate is looked up, so the marks keep in step with the list even when
  // nobody is listening.
  lastRadius_ = response->radius();
  lastGridId_ = response->gridId();
  auto delegate = delegate_.lock();
  if (!delegate) return;
  const auto count = static_cast<std::int32_t>(records.size());
  const bool hasMore = response->hasNext() != 0;
  if (firstPage) {
    delegate->aroundMsgRefreshSucceed(count, hasMore);
  } else {
    delegate->aroundMsgGetMoreSucceed(count, hasMore);
  }
}

void NRAroundMsgManager::allRequestsCancelled() {
  if (pending_.empty()) return;
  std::vector<std::shared_ptr<NRHandlerBase>> tokens;
  // Fixes the set of affected requests now; one sent before the later turn runs has a different
  // handler and is left alone.
  for (const auto& p : pending_) tokens.push_back(p.handler);
  // The queue cancels its requests after this notification: the failures are
  // told on a later turn, so a request sent again at once is not reported.
  std::weak_ptr<NRAroundMsgManager> weak = std::static_pointer_cast<NRAroundMsgManager>(shared_from_this());
  pf::core::performOnMainThread([weak, tokens] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& token : tokens) {
      // Looked up afresh for each handler, because the delegate told in an earlier round may have
      // changed pending_. An entry already answered or cancelled is skipped, so no request is
      // reported twice.
      auto it = std::find_if(self->pending_.begin(), self->pending_.end(),
                             [&](const Pending& p) { return p.handler == token; });
      if (it == self->pending_.end()) continue;
      self->pending_.erase(it);
      self->reportFailed(nr_lists::kUnknownFailure);
    }
  });
}

// ---- the user's own new message -----------------------------------------------------

void NRAroundMsgManager::forgedMessage(const pf::core::Notification& notification) {
  auto record = notification.object.objectAs<NRDataMsgRecord>();
  auto delegate = delegate_.lock();
  // Only an original post with a position enters this list; other records are dropped, as is one
  // that comes while no delegate is set.
  if (!record || !delegate) return;
  if (!record->isHaveGps() || record->type() != kOriginalMessageType) return;
  // New posts go to the front, so the last entry, whose id aroundMsgGetMore sends, changes only if
  // the list was empty.
  msgRecordList_.insert(msgRecordList_.begin(), record);
  auto layout = NRMessageRecordLayout::initWidthMsgRecord(record, true);
  layout->setIsShowGpsInfo(false);
  const auto config = NRConfig::sharedInstance();
  layout->layoutWithViewWidth(config->viewWidth(), static_cast<float>(config->msgFontSize()),
                              static_cast<float>(config->refMsgFontSize()), false);
  layout->setThumbnailIsShow(config->thumbnailIsShow());
  delegate->dataSourceNeedReload(static_cast<std::int32_t>(layout->viewSize().height));
}
