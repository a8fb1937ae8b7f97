/*
 * Turns curl results into URLError values that callers can compare by code. urlErrorFromCurl()
 * joins the mapped code to curl's own text and so needs the library loaded, while makeURLError()
 * calls no curl function and also serves failures found before a transfer, a failed load among
 * them.
 */
#include "src/CurlErrors.h"

#include "src/CurlApi.h"

namespace pf::net::detail {

int urlErrorCode(CURLcode rc) {
  switch (rc) {
    case CURLE_OK:
      return 0;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return kURLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT:
      return kURLErrorBadURL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return kURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
      return kURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
      return kURLErrorTimedOut;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return kURLErrorNetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS:
      return kURLErrorHTTPTooManyRedirects;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return kURLErrorBadServerResponse;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return kURLErrorSecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return kURLErrorServerCertificateUntrusted;
    // A callback that stops the transfer ends up here. The connection looks at its cancelled and
    // refused-redirect flags before it asks for this mapping.
    case CURLE_ABORTED_BY_CALLBACK:
      return kURLErrorCancelled;
    default:
      return kURLErrorUnknown;
  }
}

// Domain and statusCode keep their defaults, so statusCode is 0 whatever the code.
URLError makeURLError(int code, std::string description) {
  URLError e;
  e.code = code;
  e.description = std::move(description);
  return e;
}

URLError urlErrorFromCurl(CURLcode rc, const std::string& detail) {
  std::string text = curlApi().easy_strerror(rc);
  // With a detail the text reads as curl's phrase, a colon and the detail; an empty buffer adds
  // nothing.
  if (!detail.empty()) text += ": " + detail;
  return makeURLError(urlErrorCode(rc), std::move(text));
}

}  // namespace pf::net::detail
