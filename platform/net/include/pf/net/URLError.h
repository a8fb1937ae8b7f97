#pragma once
// Failures of URL loading: one error domain and the platform's URL-loading
// codes (negative numbers, as callers compare them).

#include <string>

namespace pf::net {

inline constexpr const char* kURLErrorDomain = "pf.net.URLErrorDomain";

enum URLErrorCode : int {
  kURLErrorUnknown = -1,
  kURLErrorCancelled = -999,
  kURLErrorBadURL = -1000,
  kURLErrorTimedOut = -1001,
  kURLErrorUnsupportedURL = -1002,
  kURLErrorCannotFindHost = -1003,
  kURLErrorCannotConnectToHost = -1004,
  kURLErrorNetworkConnectionLost = -1005,
  kURLErrorHTTPTooManyRedirects = -1007,
  kURLErrorNotConnectedToInternet = -1009,
  // A load that would leave https for plain http.
  kURLErrorAppTransportSecurityRequiresSecureConnection = -1022,
  // A body longer than its receiver takes.
  kURLErrorDataLengthExceedsMaximum = -1103,
  kURLErrorBadServerResponse = -1011,
  kURLErrorSecureConnectionFailed = -1200,
  kURLErrorServerCertificateUntrusted = -1202,
};

struct URLError {
  std::string domain = kURLErrorDomain;
  int code = kURLErrorUnknown;
  // A text for logs; never shown to users as it stands.
  std::string description;
  // The HTTP status of a page refused by its server (400 and above), else 0.
  int statusCode = 0;
};

// Why a load failed, in the user's words from the program's string table
// ("连接超时", "找不到服务器", "服务器拒绝连接", "页面不存在 (404)", ...);
// empty for a cancelled load and for a failure without a known cause.
std::string localizedFailureReason(const URLError& error);

}  // namespace pf::net
