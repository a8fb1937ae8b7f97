#pragma once
// Helpers of the HTTP manager and service tests: turning the run loop until
// something holds (bounded in real time so that a fault fails instead of
// hanging), recording the service's notifications, and capturing the SDK's
// log lines.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "location_sdk/SdkLog.h"
#include "location_sdk/ZLBSPoiInfoBatch.h"
#include "location_sdk/ZLBSPosition.h"
#include "location_sdk/ZLBSServiceMsg.h"
#include "pf/core/NotificationCenter.h"
#include "run_loop_wait.h"

namespace lbs_test {

using nrtest::spinFor;
using nrtest::spinUntil;

// One delivered service message, with what its data held during delivery.
struct Received {
  std::string notification;
  bool senderIsService = false;
  std::string serviceName;
  std::int32_t reqID = 0;
  bool result = false;
  std::int32_t errcode = 0;
  std::optional<std::string> desc;
  std::shared_ptr<ZLBSPosition> position;
  std::shared_ptr<ZLBSPoiInfoBatch> batch;
  std::shared_ptr<ZLBSServiceMsg> msg;
};

// Records every notification of the location service's names.
class MessageLog {
 public:
  explicit MessageLog(const void* service) : service_(service) {
    for (const char* name : {kZLBSServiceLocate, kZLBSServiceGetCurrPosition, kZLBSServiceGetNearPOIList,
                             kZLBSServiceSearchNearPOIList, kZLBSServiceSearchCityPOIList}) {
      pf::core::NotificationCenter::defaultCenter().addObserver(
          static_cast<const void*>(this), name, [this](const pf::core::Notification& n) { record(n); });
    }
  }
  ~MessageLog() { pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  std::vector<Received> messages;
  std::size_t size() const { return messages.size(); }

 private:
  void record(const pf::core::Notification& n) {
    Received r;
    r.notification = n.name;
    auto sender = n.object.object();
    r.senderIsService = sender && sender->get() == service_;
    auto msg = n.userInfo[kZLBSServiceMsgKey].objectAs<ZLBSServiceMsg>();
    if (msg) {
      r.serviceName = msg->serviceName;
      r.reqID = msg->reqID;
      r.result = msg->result;
      r.errcode = msg->errcode;
      r.desc = msg->desc;
      // The data is only valid while the notification is delivered: keep it.
      r.position = msg->dataAs<ZLBSPosition>();
      r.batch = msg->dataAs<ZLBSPoiInfoBatch>();
      r.msg = msg;
    }
    messages.push_back(std::move(r));
  }

  const void* service_;
};

// Captures the SDK's log lines for the life of the object.
class LogCapture {
 public:
  LogCapture() {
    previous_ = zlbs::setLogSink([this](std::string_view line) {
      std::lock_guard<std::mutex> g(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~LogCapture() { zlbs::setLogSink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> g(mutex_);
    return lines_;
  }
  bool contains(std::string_view text) const {
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  zlbs::LogSink previous_;
};

}  // namespace lbs_test
