/*
 * Describes one request and derives from it what a load needs: the cache key, the content type and
 * the HTTP body. send() and cancel() only pass the request to the main queue, which finds its
 * loader again through the cache key. A POST body is either the one set explicitly or a multipart
 * body built on demand from the parameters. Delegates are held weakly and locked for each round of
 * callbacks.
 */
#include "music/Mini_TTURLRequest.h"

#include <atomic>
#include <cstdio>

#include "music/MiniUtils.h"
#include "music/Mini_TTURLRangeDataResponse.h"
#include "music/Mini_TTURLRequestDelegate.h"
#include "music/Mini_TTURLRequestQueue.h"
#include "pf/core/Clock.h"
#include "pf/core/Digest.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

#include <cmath>
#include <ctime>

namespace {

std::uint64_t nextSerial() {
  // The counter is atomic, so requests created on different threads still get different serials;
  // the first one is 1.
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

std::string upper(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void append(pf::core::Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

Mini_TTURLRequest::Mini_TTURLRequest() : serial_(nextSerial()) {}

std::shared_ptr<Mini_TTURLRequest> Mini_TTURLRequest::request() { return std::make_shared<Mini_TTURLRequest>(); }

std::shared_ptr<Mini_TTURLRequest> Mini_TTURLRequest::requestWithURL(
    std::optional<std::string> url, const std::shared_ptr<Mini_TTURLRequestDelegate>& delegate) {
  auto r = std::make_shared<Mini_TTURLRequest>();
  r->url = std::move(url);
  if (delegate) r->addDelegate(delegate);
  return r;
}

// An explicitly set body wins. Otherwise a POST builds a new body on each call and nothing is
// stored, and other methods have no body.
std::optional<pf::core::Bytes> Mini_TTURLRequest::httpBody() {
  if (httpBody_) return httpBody_;
  if (httpMethod && upper(*httpMethod) == "POST") return generatePostBody();
  return std::nullopt;
}

std::optional<std::string> Mini_TTURLRequest::contentType() const {
  if (contentType_) return contentType_;
  if (httpMethod && *httpMethod == "POST") return std::string("multipart/form-data; boundary=") + kMultipartBoundary;
  return std::nullopt;
}

// Delegates that are gone are skipped but stay in the list. The returned strong pointers keep the
// others alive while the caller runs their callbacks.
std::vector<std::shared_ptr<Mini_TTURLRequestDelegate>> Mini_TTURLRequest::liveDelegates() const {
  std::vector<std::shared_ptr<Mini_TTURLRequestDelegate>> out;
  for (const auto& d : delegates_)
    if (auto strong = d.lock()) out.push_back(std::move(strong));
  return out;
}

// The key is computed once and then kept, even if the url or parameters change later. The queue
// relies on this, because cancelRequest must find the loader under the key that sendRequest used.
const std::string& Mini_TTURLRequest::cacheKey() {
  if (!cacheKey_) cacheKey_ = generateCacheKey();
  return *cacheKey_;
}

std::string Mini_TTURLRequest::generateCacheKey() {
  std::string base = url.value_or("");
  if (httpMethod && *httpMethod == "POST") {
    for (const auto& [key, value] : parameters_) {
      if (const std::string* text = value.string()) base += key + "=" + *text;
    }
  } else if (auto range = std::dynamic_pointer_cast<Mini_TTURLRangeDataResponse>(response)) {
    // With url "u", range 0 to 499 and serial 7, the text to be hashed is "u&range=0-499#7".
    base += "&range=" + std::to_string(range->nRequestRangeStart) + "-" + std::to_string(range->nRequestRangeEnd);
  }
  // The serial tells requests apart: no two requests of a process share it,
  // where an address could be reused by a later request.
  return md5HexDigest(base + "#" + std::to_string(serial_));
}

std::string Mini_TTURLRequest::md5HexDigest(std::string_view text) { return pf::core::md5LowerHex(text); }

// Pictures are written first and the other parameters second, so the map is walked twice. Each
// part opens with the boundary line and ends with a line break, because the next boundary must
// start on a new line.
pf::core::Bytes Mini_TTURLRequest::generatePostBody() {
  const std::string boundary = kMultipartBoundary;
  pf::core::Bytes body;
  std::optional<std::string> lastPictureKey;
  auto queue = Mini_TTURLRequestQueue::mainQueue();
  for (const auto& [key, value] : parameters_) {
    auto image = value.objectAs<pf::gfx::Image>();
    if (!image) continue;
    auto jpeg = pf::gfx::encodeJPEG(*image, queue->imageCompressionQuality);
    // A picture that cannot be encoded still gets its part, with a length of 0 and no content.
    pf::core::Bytes bytes = jpeg.value_or(pf::core::Bytes{});
    append(body, "--" + boundary + "\r\n");
    append(body, "Content-Disposition: form-data; name = \"picFile\"; filename=" + GetSnapName() + "\r\n");
    append(body, "Content-Length: " + std::to_string(bytes.size()) + "\r\n");
    append(body, "Content-Type: image/jpeg\r\n\r\n");
    body.insert(body.end(), bytes.begin(), bytes.end());
    append(body, "\r\n");
    lastPictureKey = key;
  }
  for (const auto& [key, value] : parameters_) {
    if (value.objectAs<pf::gfx::Image>()) continue;
    append(body, "--" + boundary + "\r\n");
    append(body, "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n");
    if (const std::string* text = value.string()) {
      append(body, *text);
    } else if (value.isNumber()) {
      // Real numbers are written with six decimals, so 1.5 is sent as "1.500000", while integers
      // have none.
      append(body, value.kind() == pf::core::Value::Kind::Real ? std::to_string(value.toDouble())
                                                               : std::to_string(value.toInt64()));
    }
    append(body, "\r\n");
  }
  append(body, "--" + boundary + "--\r\n");
  // Erasing waits until both loops are done, since it would invalidate the iterator of a running
  // loop. It also changes the request: a later call builds a body without this picture.
  if (lastPictureKey) parameters_.erase(*lastPictureKey);
  return body;
}

std::string Mini_TTURLRequest::GetSnapName() {
  std::time_t t = static_cast<std::time_t>(std::floor(pf::core::now().secondsSince1970));
  std::tm local{};
  localtime_r(&t, &local);
  char buf[64];
  // tm_year counts from 1900 and tm_mon from 0, so the values 110 and 0 are printed as 2010 and
  // 01.
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d.jpeg", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

std::string Mini_TTURLRequest::description() const { return "<Mini_TTURLRequest " + url.value_or("(null)") + ">"; }

// The request must be owned by a shared_ptr, as those from request() and requestWithURL() are,
// because shared_from_this needs an owner.
bool Mini_TTURLRequest::send() {
  return Mini_TTURLRequestQueue::mainQueue()->sendRequest(
      std::static_pointer_cast<Mini_TTURLRequest>(shared_from_this()));
}

void Mini_TTURLRequest::cancel() {
  Mini_TTURLRequestQueue::mainQueue()->cancelRequest(std::static_pointer_cast<Mini_TTURLRequest>(shared_from_this()));
}
