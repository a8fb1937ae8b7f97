#pragma once
// The failure classifier and two small device helpers.
//
// A failure report is a dictionary that the transport builds for each failed
// attempt and posts as the object of kNotificationOfErrorCenter:
//   "CommonKeyForResponseErrorType"  1 server failure, 2 network failure
//   "CommonKeyForResponseReturnCode" type 1: the envelope result (or -3);
//                                    type 2: a URL-loading code, or the
//                                    transport's 4 (cancelled), -10002 (its
//                                    own time-out), -10086 (short body)
//   "CommonKeyForRequest"            the request (may be absent)

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Value.h"

class NRBaseRequest;

inline constexpr const char* kCommonKeyForResponseErrorType = "CommonKeyForResponseErrorType";
inline constexpr const char* kCommonKeyForResponseReturnCode = "CommonKeyForResponseReturnCode";
inline constexpr const char* kCommonKeyForRequest = "CommonKeyForRequest";
inline constexpr const char* kNotificationOfErrorCenter = "NotificationOfErrorCenter";

// Kinds of failure report.
enum NRFailureType : std::int32_t {
  kNRFailureTypeServer = 1,
  kNRFailureTypeNetwork = 2,
};

// Common error codes: what a response carries in commomErrorType.
enum NRCommonErrorType : std::int32_t {
  kNRCommonErrorNone = 0,
  kNRCommonErrorCancelled = 4,
  kNRCommonErrorNoNetwork = -10001,
  kNRCommonErrorTimeout = -10002,
  kNRCommonErrorNetwork = -10003,
  kNRCommonErrorAuthentication = -10004,
  kNRCommonErrorServer = -10005,
  kNRCommonErrorUnclassified = -10086,
};

// URL-loading codes of the platform that the classifier tells apart.
enum NRURLErrorCode : std::int32_t {
  kNRURLErrorUnknown = -1,
  kNRURLErrorCancelled = -999,
  kNRURLErrorTimedOut = -1001,
  kNRURLErrorCannotFindHost = -1003,
  kNRURLErrorCannotConnectToHost = -1004,
  kNRURLErrorNotConnectedToInternet = -1009,
};

class NRHelper {
 public:
  NRHelper() = delete;

  // The common error code of a failure report (a dictionary value). A report
  // without type or code, or of another type, gives kNRCommonErrorUnclassified.
  static std::int32_t getCommomErrorType(const pf::core::Value& report);

  // A failure report with the three keys; the request key only when given.
  static pf::core::Value makeFailureReport(std::int32_t type, std::int32_t code,
                                           const std::shared_ptr<NRBaseRequest>& request);

  // The MD5 digest of the text's UTF-8 bytes up to the first zero byte, as
  // 32 upper-case hexadecimal digits; nothing for nothing.
  static std::optional<std::string> md5String(const std::optional<std::string>& text);

  // The hardware model identifier (uname's machine field).
  static std::string getSystemInfo();
};
