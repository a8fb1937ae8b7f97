// The user's words for the causes of failed loads.
#include <cstdint>
#include <string>

#include "pf/core/Bundle.h"
#include "pf/core/Format.h"
#include "pf/net/URLError.h"

namespace pf::net {

namespace {

// Gives the string table key for a load error's code. A code with no wording of its own gives
// nullptr, which localizedFailureReason turns into an empty string.
const char* reasonKey(int code) {
  switch (code) {
    case kURLErrorTimedOut: return "url_error_timed_out";
    case kURLErrorCannotFindHost: return "url_error_cannot_find_host";
    case kURLErrorCannotConnectToHost: return "url_error_cannot_connect_to_host";
    case kURLErrorNetworkConnectionLost: return "url_error_network_connection_lost";
    case kURLErrorNotConnectedToInternet: return "url_error_not_connected_to_internet";
    case kURLErrorBadURL: return "url_error_bad_url";
    case kURLErrorUnsupportedURL: return "url_error_unsupported_url";
    case kURLErrorHTTPTooManyRedirects: return "url_error_too_many_redirects";
    case kURLErrorAppTransportSecurityRequiresSecureConnection: return "url_error_insecure_redirect";
    case kURLErrorDataLengthExceedsMaximum: return "url_error_too_large";
    case kURLErrorBadServerResponse: return "url_error_bad_server_response";
    case kURLErrorSecureConnectionFailed: return "url_error_secure_connection_failed";
    case kURLErrorServerCertificateUntrusted: return "url_error_certificate_untrusted";
    default: return nullptr;
  }
}

std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

}  // namespace

// The checks run from the most decisive down: a foreign domain or a cancelled load has no text,
// then the HTTP status speaks, then the code. So a status of 503 gives the HTTP status text
// whatever the code is.
std::string localizedFailureReason(const URLError& error) {
  if (error.domain != kURLErrorDomain || error.code == kURLErrorCancelled) return {};
  // Tested ahead of the general range below, which would also take 404 and 410 and give them the
  // plainer status text.
  if (error.statusCode == 404 || error.statusCode == 410)
    return pf::core::formatString(text("url_error_http_not_found"), {pf::core::Value(static_cast<std::int32_t>(error.statusCode))});
  if (error.statusCode >= 400)
    return pf::core::formatString(text("url_error_http_status"), {pf::core::Value(static_cast<std::int32_t>(error.statusCode))});
  // Reached with any status under 400, zero included, so the code alone picks the words.
  const char* key = reasonKey(error.code);
  return key ? text(key) : std::string();
}

}  // namespace pf::net
