/*
 * Fetches users around a position page by page, sends requests to remove an account's location,
 * and tells a set of weakly held delegates how each went. Each kind has at most one request in
 * flight, tracked by a queue token and the request itself, which are cleared together so that
 * stale replies can be told apart. A good list reply is merged into surroundingUserList_, with a
 * parallel list of upper-cased account ids to drop repeats. A next page builds on the page number,
 * context and position data left by earlier calls, so load a first page before it.
 */
#include "logic/NRGetSurroundingUserListManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <utility>

#include "../comments/ListReplySupport.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedGetSurroundingUserListManagerMutex;
std::shared_ptr<NRGetSurroundingUserListManager>& listSlotInGetSurroundingUserListManager() {
  static std::shared_ptr<NRGetSurroundingUserListManager> slot;
  return slot;
}
std::shared_ptr<NRGetSurroundingUserListManager>& mapSlotInGetSurroundingUserListManager() {
  static std::shared_ptr<NRGetSurroundingUserListManager> slot;
  return slot;
}

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// signed plain char gives for bytes above 127.
std::string upperCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Key for the duplicate check in listReply: ids differing only in case, such as ab12 and AB12,
// give the same key. An absent id becomes an empty key.
std::string upperAccountId(const NRDataSimpleAccount& account) {
  const auto& id = account.accountId();
  return upperCased(id ? *id : std::string());
}

// Degrees to millionths of a degree, truncated toward zero, in double
// arithmetic.
std::int64_t microDegreesInGetSurroundingUserListManager(double degrees) {
  return static_cast<std::int64_t>(std::trunc(degrees * 1'000'000.0));
}

// Looks in userInfo first and falls back to the notification's object; the result is null when
// neither holds a Response.
template <class Response>
std::shared_ptr<Response> responseOf(const pf::core::Notification& n) {
  auto response = n.userInfo.objectAs<Response>();
  if (!response) response = n.object.objectAs<Response>();
  return response;
}

}  // namespace

std::shared_ptr<NRGetSurroundingUserListManager> NRGetSurroundingUserListManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedGetSurroundingUserListManagerMutex);
  auto& slot = listSlotInGetSurroundingUserListManager();
  if (!slot) slot = std::make_shared<NRGetSurroundingUserListManager>(kNotificationOfGetSurroundingUserList);
  return slot;
}

std::shared_ptr<NRGetSurroundingUserListManager> NRGetSurroundingUserListManager::shareMapManager() {
  std::lock_guard<std::mutex> g(sharedGetSurroundingUserListManagerMutex);
  auto& slot = mapSlotInGetSurroundingUserListManager();
  if (!slot) slot = std::make_shared<NRGetSurroundingUserListManager>(kNotificationOfGetSurroundingUserListMap);
  return slot;
}

// Returns the former list manager. Passing null empties the slot, and the next shareManager call
// fills it again.
std::shared_ptr<NRGetSurroundingUserListManager> NRGetSurroundingUserListManager::setSharedManager(
    std::shared_ptr<NRGetSurroundingUserListManager> manager) {
  std::lock_guard<std::mutex> g(sharedGetSurroundingUserListManagerMutex);
  return std::exchange(listSlotInGetSurroundingUserListManager(), std::move(manager));
}

std::shared_ptr<NRGetSurroundingUserListManager> NRGetSurroundingUserListManager::setSharedMapManager(
    std::shared_ptr<NRGetSurroundingUserListManager> manager) {
  std::lock_guard<std::mutex> g(sharedGetSurroundingUserListManagerMutex);
  return std::exchange(mapSlotInGetSurroundingUserListManager(), std::move(manager));
}

// removeNotifyName_ reads the member, not the parameter, which has been moved from by then;
// notifyNameMsg_ must therefore stay declared before it in the class. The derived name keeps
// removal replies away from listReply.
NRGetSurroundingUserListManager::NRGetSurroundingUserListManager(std::string notificationName)
    : notifyNameMsg_(std::move(notificationName)),
      removeNotifyName_(notifyNameMsg_ + "_" + kNotificationOfRemoveLocation) {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, notifyNameMsg_, [this](const pf::core::Notification& n) { listReply(n); });
  center.addObserver(self, removeNotifyName_, [this](const pf::core::Notification& n) { removeLocationReply(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
  // The user's new face: the user's row in the list takes it.
  center.addObserver(self, kNotificationForAccountFaceSaved, [this](const pf::core::Notification& n) {
    if (const auto face = NRAccountFaceOf(n)) NRTakeFaceOfAccount(surroundingUserList_, *face);
  });
}

NRGetSurroundingUserListManager::~NRGetSurroundingUserListManager() {
  // The observers capture a bare this, so they go first; then both requests are cancelled, as
  // nobody is left to take their replies.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (requestContext_) NRHandlerQueue::sharedInstance()->cancelRequest(requestContext_);
  if (removeLocationRequest_) NRHandlerQueue::sharedInstance()->cancelRequest(removeLocationRequest_);
}

// ---- delegates --------------------------------------------------------------------

void NRGetSurroundingUserListManager::SurroundingUserAddDelegate(const NRSurroundingUserDelegateRef& delegate) {
  if (delegate) nr_lists::addWeakOnce(delegates_, delegate);
}

// Expired entries are purged too, so delegates that vanished without unregistering do not keep the
// manager busy. When none remains, SurroundingUserCleanup cancels both requests and empties the
// list.
void NRGetSurroundingUserListManager::SurroundingUserRemoveDelegate(const NRSurroundingUserDelegateRef& delegate) {
  nr_lists::removeWeak(delegates_, delegate);
  std::erase_if(delegates_, [](const auto& d) { return d.expired(); });
  if (delegates_.empty()) SurroundingUserCleanup();
}

template <class F>
void NRGetSurroundingUserListManager::report(F call) {
  // A copy: a delegate may add or remove delegates while it is told.
  const auto delegates = delegates_;
  for (const auto& weak : delegates) {
    if (auto delegate = weak.lock()) call(*delegate);
  }
}

void NRGetSurroundingUserListManager::reportLoadFailed(std::int32_t code,
                                                       const std::optional<std::string>& errorString) {
  report([&](NRGetSurroundingUserListManagerReportDelegate& d) { d.SurroundingUserManagerLoadFailed(code, errorString); });
}

void NRGetSurroundingUserListManager::reportRemoveFailed(const std::optional<std::string>& errorString) {
  report([&](NRGetSurroundingUserListManagerReportDelegate& d) {
    d.SurroundingUserManagerRemoveLocationFailed(errorString);
  });
}

// ---- loading -----------------------------------------------------------------------

void NRGetSurroundingUserListManager::SurroundingUserLoadFirstPageWithLbsDataGender(const pf::core::Bytes& lbsData,
                                                                                    std::int32_t gender) {
  // Cancelled first so that a slow reply to the earlier query cannot fill the list under the new
  // position or gender.
  SurroundingUserCancelGetListRequest();
  lbsData_ = lbsData;
  // Remembered along with lbsData_, since SurroundingUserLoadNextPage takes neither as an
  // argument.
  genderType_ = gender;
  sendListRequest(0, lbsData, std::nullopt, std::nullopt, false);
}

void NRGetSurroundingUserListManager::SurroundingUserLoadFirstPageWithMarsCoordinateGender(
    const pf::geo::Coordinate& coordinate, std::int32_t gender) {
  SurroundingUserCancelGetListRequest();
  genderType_ = gender;
  sendListRequest(0, std::nullopt, coordinate, std::nullopt, false);
}

void NRGetSurroundingUserListManager::SurroundingUserLoadNextPage() {
  SurroundingUserCancelGetListRequest();
  // pageNo_ moves on only when a reply succeeds, so a failed page can be asked for again: at
  // pageNo_ 2 this requests 3, and after a failure it requests 3 once more.
  sendListRequest(pageNo_ + 1, lbsData_, std::nullopt, contextData_, true);
}

void NRGetSurroundingUserListManager::sendListRequest(std::int32_t pageNo,
                                                      const std::optional<pf::core::Bytes>& lbsData,
                                                      const std::optional<pf::geo::Coordinate>& coordinate,
                                                      const std::optional<pf::core::Bytes>& contextData,
                                                      bool needErrorDeal) {
  auto request = std::make_shared<NRGetSurroundingUserListRequest>();
  request->setPageNo(pageNo);
  request->setPageSize(kPageSize);
  request->setLbsData(lbsData);
  // Keeps the low byte only: 1 stays 1, while -1 would go out as 255.
  request->setGender(static_cast<std::uint8_t>(genderType_ & 0xff));
  request->setContextData(contextData);
  if (coordinate) {
    request->setLatitude(microDegreesInGetSurroundingUserListManager(coordinate->latitude));
    request->setLongitude(microDegreesInGetSurroundingUserListManager(coordinate->longitude));
    request->setRequestFrom(1);
  } else {
    request->setRequestFrom(0);
  }
  request->setNeedErrorDeal(needErrorDeal);
  request->setNotificationName(notifyNameMsg_);
  requestedPageNo_ = pageNo;
  listRequest_ = request;
  requestContext_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  // The queue gave no token, so no reply is awaited: the request is forgotten and the delegates
  // hear of the failure before this call returns.
  if (!requestContext_) {
    listRequest_.reset();
    reportLoadFailed(nr_lists::kUnknownFailure, std::nullopt);
  }
}

void NRGetSurroundingUserListManager::listReply(const pf::core::Notification& notification) {
  // A null response, or one that names no request, is taken as the answer to the request in
  // flight; with none in flight everything is ignored.
  const auto response = responseOf<NRGetSurroundingUserListResponse>(notification);
  // Only the answer of the request in flight counts.
  if (!requestContext_ || (response && response->request() && response->request() != listRequest_)) return;
  // Cleared before any delegate is told, so a delegate that loads another page from its callback
  // finds the slot free, and its new request is not wiped afterwards.
  requestContext_.reset();
  listRequest_.reset();
  // These two statuses yield a code without text, while a nonzero ret further down is passed on
  // unchanged with the reply's errorstring. Either way the list, page number and context stay as
  // they were.
  if (!response || response->iRet() != 0 || response->commomErrorType() != 0) {
    const std::int32_t code =
        response ? nr_lists::failureCode({response->iRet(), response->commomErrorType()}) : nr_lists::kUnknownFailure;
    reportLoadFailed(code, std::nullopt);
    return;
  }
  if (response->ret() != 0) {
    reportLoadFailed(response->ret(), response->errorstring());
    return;
  }
  gpsInfo_ = response->gpsInfo();
  contextData_ = response->contextData();
  hasMore_ = response->hasMore() != 0;
  pageNo_ = requestedPageNo_;
  const auto& users = response->surroundingUserList();
  const auto count = static_cast<std::int32_t>(users.size());
  if (pageNo_ == 0) {
    surroundingUserList_.clear();
    // Both lists are rebuilt together: entry i of surroundUserAccounds_ is the key of user i, and
    // later pages append to both.
    surroundUserAccounds_.clear();
    for (const auto& user : users) {
      if (!user) continue;
      surroundingUserList_.push_back(user);
      surroundUserAccounds_.push_back(upperAccountId(*user));
    }
  } else {
    for (const auto& user : users) {
      if (!user) continue;
      auto id = upperAccountId(*user);
      // The same user can turn up on two pages; the entry already listed wins. Keys of this page
      // are added along the way, so a repeat within the page is caught too.
      if (std::find(surroundUserAccounds_.begin(), surroundUserAccounds_.end(), id) != surroundUserAccounds_.end())
        continue;
      surroundingUserList_.push_back(user);
      surroundUserAccounds_.push_back(std::move(id));
    }
  }
  // A local copy gives each delegate the same answer, even if one of them triggers a cleanup that
  // resets hasMore_ midway.
  const bool more = hasMore_;
  if (pageNo_ == 0) {
    report([&](NRGetSurroundingUserListManagerReportDelegate& d) { d.SurroundingUserManagerDidLoadFirstPage(count, more); });
  } else {
    report([&](NRGetSurroundingUserListManagerReportDelegate& d) { d.SurroundingUserManagerDidLoadNextPage(count, more); });
  }
}

NRSurroundingUserList NRGetSurroundingUserListManager::SurroundingUserGetList() { return surroundingUserList_; }

std::shared_ptr<NRDataGpsInfo> NRGetSurroundingUserListManager::SurroundingUserGetGpsInfo() { return gpsInfo_; }

// Dropping the token as well makes listReply ignore an answer that still arrives; without a
// request in flight this does nothing.
void NRGetSurroundingUserListManager::SurroundingUserCancelGetListRequest() {
  if (!requestContext_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(requestContext_);
  requestContext_.reset();
  listRequest_.reset();
}

void NRGetSurroundingUserListManager::SurroundingUserCancelRemoveLocationRequest() {
  if (!removeLocationRequest_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(removeLocationRequest_);
  removeLocationRequest_.reset();
  removeRequest_.reset();
}

void NRGetSurroundingUserListManager::SurroundingUserCleanup() {
  SurroundingUserCancelGetListRequest();
  SurroundingUserCancelRemoveLocationRequest();
  surroundingUserList_.clear();
  surroundUserAccounds_.clear();
  pageNo_ = 0;
  hasMore_ = false;
}

// ---- own position -------------------------------------------------------------------

void NRGetSurroundingUserListManager::SurroundingUserRemoveLocation(const std::string& accountId) {
  // A new removal replaces one still waiting, and the earlier one then gets neither a success nor
  // a failure report.
  SurroundingUserCancelRemoveLocationRequest();
  auto request = std::make_shared<NRRemoveLocationRequest>();
  request->setAccountId(accountId);
  request->setNeedErrorDeal(false);
  request->setNotificationName(removeNotifyName_);
  removeRequest_ = request;
  removeLocationRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!removeLocationRequest_) {
    removeRequest_.reset();
    reportRemoveFailed(std::nullopt);
  }
}

void NRGetSurroundingUserListManager::removeLocationReply(const pf::core::Notification& notification) {
  const auto response = responseOf<NRRemoveLocationResponse>(notification);
  if (!removeLocationRequest_ || (response && response->request() && response->request() != removeRequest_)) return;
  // Taken before the reset because the account id told to the delegates comes from the request,
  // not from the reply. The static cast holds since SurroundingUserRemoveLocation stores this
  // request type.
  const auto sent = std::static_pointer_cast<NRRemoveLocationRequest>(removeRequest_);
  removeLocationRequest_.reset();
  removeRequest_.reset();
  if (!response || response->iRet() != 0 || response->commomErrorType() != 0) {
    reportRemoveFailed(std::nullopt);
    return;
  }
  if (response->ret() != 0) {
    reportRemoveFailed(response->errorstring());
    return;
  }
  const std::string accountId = sent->accountId() ? *sent->accountId() : std::string();
  report([&](NRGetSurroundingUserListManagerReportDelegate& d) { d.SurroundingUserManagerDidRemoveLocation(accountId); });
}

// ---- cancel-all ---------------------------------------------------------------------

void NRGetSurroundingUserListManager::allRequestsCancelled() {
  if (!requestContext_ && !removeLocationRequest_) return;
  // The queue cancels its requests after this notification: the failures are
  // told on a later turn, so a request sent again at once is not reported.
  std::weak_ptr<NRGetSurroundingUserListManager> weak =
      std::static_pointer_cast<NRGetSurroundingUserListManager>(shared_from_this());
  pf::core::performOnMainThread([weak, list = requestContext_, remove = removeLocationRequest_] {
    auto self = weak.lock();
    if (!self) return;
    // Equal tokens mean the request was neither answered, cancelled nor replaced in the meantime.
    if (list && self->requestContext_ == list) {
      self->requestContext_.reset();
      self->listRequest_.reset();
      self->reportLoadFailed(nr_lists::kUnknownFailure, std::nullopt);
    }
    // Tested after the list failure was told, so if a delegate cancels the removal in that
    // callback, no second failure follows.
    if (remove && self->removeLocationRequest_ == remove) {
      self->removeLocationRequest_.reset();
      self->removeRequest_.reset();
      self->reportRemoveFailed(std::nullopt);
    }
  });
}
