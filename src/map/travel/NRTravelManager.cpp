/*
 * Sends one aircraft trip at a time to the server and tells a delegate where the aircraft landed
 * or why the trip failed. A trip is a queued request; its answer comes back through the
 * notification center and is matched by request identity with the trip in flight. Refused and
 * cancelled requests are reported later on the main thread, and a running trip number decides
 * whether such a report still belongs to the current trip. Starting a trip may call
 * shared_from_this, so a shared_ptr must own the manager.
 */
#include "map/NRTravelManager.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "foundation/MessageAttachments.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHelper.h"
#include "protocol/ProtocolRecords.h"

namespace {

constexpr std::int32_t kTravelPriority = 500;

std::mutex sharedTravelManagerMutex;
std::shared_ptr<NRTravelManager>& sharedTravelManagerSlot() {
  static std::shared_ptr<NRTravelManager> slot;
  return slot;
}

std::string decimal64(std::int64_t v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%" PRId64, v);
  return buffer;
}

// The code of a failed answer: the classified error, else "iRet", else
// "ret"; -10005 when none of them says what failed.
std::int32_t failureCode(const NRBaseResponse* response) {
  // The first non-zero field wins: an error type of 0, an iRet of -3 and a ret of 7 give -3.
  if (!response) return kNRCommonErrorServer;
  if (response->commomErrorType() != 0) return response->commomErrorType();
  if (response->iRet() != 0) return response->iRet();
  if (response->ret() != 0) return response->ret();
  return kNRCommonErrorServer;
}

}  // namespace

std::shared_ptr<NRTravelManager> NRTravelManager::sharedInstance() {
  std::lock_guard<std::mutex> g(sharedTravelManagerMutex);
  auto& slot = sharedTravelManagerSlot();
  if (!slot) slot = std::make_shared<NRTravelManager>();
  return slot;
}

// Hands the previous manager back, so that if it dies, it dies in the caller's hands after the
// lock is released. Storing null makes the next sharedInstance call build a new one.
std::shared_ptr<NRTravelManager> NRTravelManager::setSharedInstance(std::shared_ptr<NRTravelManager> manager) {
  std::lock_guard<std::mutex> g(sharedTravelManagerMutex);
  return std::exchange(sharedTravelManagerSlot(), std::move(manager));
}

NRTravelManager::NRTravelManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // Both handlers capture a bare this, so the destructor has to remove them before the object
  // goes.
  center.addObserver(static_cast<const void*>(this), kNotificationForTravel,
                     [this](const pf::core::Notification& n) { travelNotify(n); });
  center.addObserver(static_cast<const void*>(this), kAllRequestCancelled,
                     [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

NRTravelManager::~NRTravelManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (travelRequestContext_) NRHandlerQueue::sharedInstance()->cancelRequest(travelRequestContext_);
}

void NRTravelManager::travelFromLatitude(std::int64_t latitude, std::int64_t longitude, std::int32_t time,
                                         std::int32_t strength) {
  cancelTravel();
  pf::core::Dictionary params;
  params["lat"] = pf::core::Value(decimal64(latitude));
  params["lon"] = pf::core::Value(decimal64(longitude));
  params["time"] = pf::core::Value(std::to_string(time));
  params["strength"] = pf::core::Value(std::to_string(strength));

  auto request = std::make_shared<NRBlowMsgRequest>();
  request->setPriority(kTravelPriority);
  request->setIsAllowDuplication(true);
  request->setNotificationName(std::string(kNotificationForTravel));
  request->setParams(std::move(params));

  // The number is taken before the request is queued, so that a refusal can be tied to this trip.
  const std::uint64_t trip = ++tripNumber_;
  travelRequestContext_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!travelRequestContext_) {
    reportFailureLater(trip, kNRCommonErrorServer);
    return;
  }
  awaitingAnswer_ = true;
}

void NRTravelManager::cancelTravel() {
  // A new number makes a failure report that still waits for the main thread drop itself.
  ++tripNumber_;
  awaitingAnswer_ = false;
  if (!travelRequestContext_) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(travelRequestContext_);
  travelRequestContext_.reset();
}

// Null until a trip has succeeded; a later failed trip leaves the earlier result in place.
std::shared_ptr<NRDataGpsInfo> NRTravelManager::getTravelResult() {
  return travelResult_.empty() ? nullptr : travelResult_.front();
}

void NRTravelManager::setTravelDelegate(const NRTravelDelegateRef& delegate) { delegate_ = delegate; }

void NRTravelManager::removeTravelDelegate(const NRTravelDelegateRef& delegate) {
  // A delegate that has already been replaced must not clear its successor.
  if (delegate && delegate_.lock() == delegate) delegate_.reset();
}

void NRTravelManager::travelNotify(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  // Only the answer to the trip in flight counts.
  if (!awaitingAnswer_ || !travelRequestContext_ || !response ||
      response->request() != travelRequestContext_->request())
    return;
  // The trip is closed before the delegate is called, so the delegate may start the next trip from
  // its callback.
  awaitingAnswer_ = false;
  ++tripNumber_;

  const auto answer = std::dynamic_pointer_cast<NRBlowMsgResponse>(response);
  const bool good = answer && answer->isUsable() && !answer->gpsInfoList().empty();
  if (good) {
    // Stored first, so that getTravelResult already gives the new place inside the callback.
    travelResult_ = answer->gpsInfoList();
    const auto d = delegate();
    if (d) d->travelSucceedToLocation(travelResult_.front(), answer->extraInfoList(), answer->modList());
    return;
  }
  if (const auto d = delegate()) d->travelFailed(failureCode(response.get()));
}

void NRTravelManager::allRequestsCancelled() {
  if (!awaitingAnswer_) return;
  awaitingAnswer_ = false;
  travelRequestContext_.reset();
  // The trip number is left as it is here, because the delayed report compares against it.
  reportFailureLater(tripNumber_, kNRCommonErrorCancelled);
}

void NRTravelManager::reportFailureLater(std::uint64_t trip, std::int32_t code) {
  std::weak_ptr<NRTravelManager> weak = std::static_pointer_cast<NRTravelManager>(shared_from_this());
  pf::core::performOnMainThread([weak, trip, code] {
    auto self = weak.lock();
    // The numbers differ when the trip was cancelled or replaced in the meantime, and the report
    // is then dropped.
    if (!self || self->tripNumber_ != trip) return;
    ++self->tripNumber_;
    if (auto d = self->delegate()) d->travelFailed(code);
  });
}
