#pragma once
// One log type's upload engine: the server's settings for the type, and the
// "vylStatReport2" upload of the log, one at a time. The answer comes back
// as "NotificationOfVylStatReport2<type>", which the engine observes.
// Subclasses say which log is due and what to send.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRDataVylStatInfo;
class NRHandlerBase;

class NRLogEngineBase : public pf::core::Object {
 public:
  NRLogEngineBase();
  ~NRLogEngineBase() override;

  // Stores the settings and observes the answers of this type's uploads.
  void setPropertyWithType(std::uint8_t type, bool isOnlyUploadWhenWiFi, bool isServerNeedUpload,
                           std::int32_t uploadPeriod, std::int32_t errorNeedTryCount, std::int32_t logFileMaxSize);

  // Sends the upload buffer, unless there is none or an upload is running.
  void sendLog();
  // The base engine has no log of its own: nothing is due, nothing to send.
  virtual bool isNeedUploadLog();
  virtual std::shared_ptr<NRDataVylStatInfo> getUploadBuffer();
  virtual std::optional<std::string> getSaveFilePath();
  // The answer of an upload: the running upload is forgotten.
  virtual void vylStatReportNotification(const pf::core::Notification& notification);

  std::uint8_t type() const { return type_; }
  bool isOnlyUploadWhenWiFi() const { return isOnlyUploadWhenWiFi_; }
  bool isServerNeedUpload() const { return isServerNeedUpload_; }
  std::int32_t uploadPeriod() const { return uploadPeriod_; }
  std::int32_t errorNeedTryCount() const { return errorNeedTryCount_; }
  std::int32_t logFileMaxSize() const { return logFileMaxSize_; }
  const std::string& notificationName() const { return notificationName_; }
  bool isUploading() const { return netWorkRequest_ != nullptr; }
  double lastUpdatedTimestamp() const { return lastUpdatedTimestamp_; }

 protected:
  std::shared_ptr<NRHandlerBase> netWorkRequest_;

 private:
  std::uint8_t type_ = 0;
  bool isOnlyUploadWhenWiFi_ = false;
  bool isServerNeedUpload_ = false;
  std::int32_t uploadPeriod_ = 0;
  std::int32_t errorNeedTryCount_ = 0;
  std::int32_t logFileMaxSize_ = 0;
  std::string notificationName_;
  double lastUpdatedTimestamp_ = 0;
};
