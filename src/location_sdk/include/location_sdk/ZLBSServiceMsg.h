#pragma once
// The result object of every location-service notification, found in the
// notification's user info under kZLBSServiceMsgKey.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"

// User-info key of the message.
inline constexpr const char* kZLBSServiceMsgKey = "SERVICE_MSG_KEY";
// Notification names; the request types of the HTTP manager are the same texts.
inline constexpr const char* kZLBSServiceLocate = "ZLBSService.Locate";
inline constexpr const char* kZLBSServiceGetCurrPosition = "ZLBSService.GetCurrPosition";
inline constexpr const char* kZLBSServiceGetNearPOIList = "ZLBSService.GetNearPOIList";
inline constexpr const char* kZLBSServiceSearchNearPOIList = "ZLBSService.SearchNearPOIList";
inline constexpr const char* kZLBSServiceSearchCityPOIList = "ZLBSService.SearchCityPOIList";

// errcode values of failures the SDK itself reports. Any other non-zero
// code is the location server's.
inline constexpr std::int32_t kZLBSErrorLocateDenied = 1;
inline constexpr std::int32_t kZLBSErrorLocateFailed = 10;
inline constexpr std::int32_t kZLBSErrorLocateTimeOut = 11;
inline constexpr std::int32_t kZLBSErrorConnectionFailed = 10001;
inline constexpr std::int32_t kZLBSErrorReceiveTimeOut = 10002;

class ZLBSServiceMsg : public pf::core::Object {
 public:
  // The notification name.
  std::string serviceName;
  // The request id (0 for locate results).
  std::int32_t reqID = 0;
  bool result = false;
  std::int32_t errcode = 0;
  std::optional<std::string> desc;
  // The result (a ZLBSPosition or a ZLBSPoiInfoBatch). Not retained: it can
  // be read while the notification is being delivered.
  std::weak_ptr<pf::core::Object> data;

  template <class T>
  std::shared_ptr<T> dataAs() const {
    return std::dynamic_pointer_cast<T>(data.lock());
  }
};
