/*
 * Sends one log report at a time and frees the way for the next when its answer arrives.
 * setPropertyWithType must come before sendLog, since it forms the notification name the request
 * is answered under and observes it. A subclass supplies the report through getUploadBuffer; the
 * defaults here offer nothing to send.
 */
#include "settings_diagnostics/NRLogEngineBase.h"

#include <algorithm>

#include "foundation/AppRecords.h"
#include "pf/core/Clock.h"
#include "pf/core/Format.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {
// A cast to a base can change the address, so both removals take their key from here.
const void* observerKey(const NRLogEngineBase* engine) {
  return static_cast<const pf::core::Object*>(engine);
}
}  // namespace

NRLogEngineBase::NRLogEngineBase() = default;

NRLogEngineBase::~NRLogEngineBase() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(observerKey(this));
}

void NRLogEngineBase::setPropertyWithType(std::uint8_t type, bool isOnlyUploadWhenWiFi, bool isServerNeedUpload,
                                          std::int32_t uploadPeriod, std::int32_t errorNeedTryCount,
                                          std::int32_t logFileMaxSize) {
  type_ = type;
  isOnlyUploadWhenWiFi_ = isOnlyUploadWhenWiFi;
  isServerNeedUpload_ = isServerNeedUpload;
  uploadPeriod_ = uploadPeriod;
  errorNeedTryCount_ = errorNeedTryCount;
  logFileMaxSize_ = logFileMaxSize;
  auto& centre = pf::core::NotificationCenter::defaultCenter();
  // The settings can be applied again to the same engine; without this removal one answer would be
  // handled twice.
  centre.removeObserver(observerKey(this));
  // One name per log type keeps the engines' answers apart: type 3 gives
  // "NotificationOfVylStatReport23".
  notificationName_ = pf::core::format("NotificationOfVylStatReport2%d", static_cast<int>(type));
  std::weak_ptr<pf::core::Object> weak = weak_from_this();
  centre.addObserver(shared_from_this(), notificationName_, [weak](const pf::core::Notification& n) {
    if (auto self = std::dynamic_pointer_cast<NRLogEngineBase>(weak.lock())) self->vylStatReportNotification(n);
  });
}

void NRLogEngineBase::sendLog() {
  auto buffer = getUploadBuffer();
  if (!buffer || netWorkRequest_) return;
  lastUpdatedTimestamp_ = pf::core::now().secondsSince1970;
  auto request = std::make_shared<NRVylStatReport2Request>();
  request->setPriority(500);
  request->setIsAllowDuplication(true);
  request->setNotificationName(notificationName_);
  request->setNeedErrorDeal(false);
  request->setType(type_);
  // Zero or less becomes 1; a negative count would otherwise turn into a huge unsigned one.
  request->setMaxRetryCount(static_cast<std::uint32_t>(std::max<std::int32_t>(errorNeedTryCount_, 1)));
  request->setVylData(buffer);
  netWorkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

bool NRLogEngineBase::isNeedUploadLog() { return false; }

std::shared_ptr<NRDataVylStatInfo> NRLogEngineBase::getUploadBuffer() { return nullptr; }

std::optional<std::string> NRLogEngineBase::getSaveFilePath() { return std::nullopt; }

void NRLogEngineBase::vylStatReportNotification(const pf::core::Notification&) { netWorkRequest_.reset(); }
