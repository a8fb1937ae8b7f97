#pragma once
// One request of the music library's own HTTP layer: address, method, body,
// content type, the response object that reads the answer and the delegates
// told about its progress (not retained). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

class Mini_TTURLRequestDelegate;
class Mini_TTURLResponse;

class Mini_TTURLRequest : public pf::core::Object {
 public:
  static constexpr const char* kMultipartBoundary = "1q1koWut3uYPqTpmPuskGeVnKwRSwAuqh_ZHQUzxe6n0w";

  Mini_TTURLRequest();
  static std::shared_ptr<Mini_TTURLRequest> request();
  // initWithURL:delegate:
  static std::shared_ptr<Mini_TTURLRequest> requestWithURL(std::optional<std::string> url,
                                                           const std::shared_ptr<Mini_TTURLRequestDelegate>& delegate);

  std::optional<std::string> url;
  // Absent means GET.
  std::optional<std::string> httpMethod;
  std::shared_ptr<Mini_TTURLResponse> response;
  std::int32_t cachePolicy = 7;
  double cacheExpirationAge = 0;
  std::optional<pf::core::Date> timestamp;
  pf::core::ObjectRef userInfo;
  bool isLoading = false;
  bool shouldHandleCookies = true;
  bool respondedFromCache = false;
  std::uint32_t uin = 0;

  // The body; when none was set and the method is "POST" (any case), the
  // multipart body built from `parameters` (generatePostBody).
  std::optional<pf::core::Bytes> httpBody();
  void setHttpBody(std::optional<pf::core::Bytes> body) { httpBody_ = std::move(body); }
  void setHttpBody(std::string_view text) { httpBody_ = pf::core::Bytes(text.begin(), text.end()); }
  // The content type; when none was set and the method is exactly "POST",
  // "multipart/form-data; boundary=" and the boundary.
  std::optional<std::string> contentType() const;
  void setContentType(std::optional<std::string> type) { contentType_ = std::move(type); }

  // Form fields: text values become text parts, pictures (pf::gfx::Image
  // objects) JPEG file parts.
  pf::core::Dictionary& parameters() { return parameters_; }

  std::vector<std::weak_ptr<Mini_TTURLRequestDelegate>>& delegates() { return delegates_; }
  void addDelegate(const std::shared_ptr<Mini_TTURLRequestDelegate>& delegate) { delegates_.push_back(delegate); }
  // The delegates still alive, in order.
  std::vector<std::shared_ptr<Mini_TTURLRequestDelegate>> liveDelegates() const;

  // Computed on first access and kept.
  const std::string& cacheKey();
  // MD5 of the base (address, with the form fields of a POST or the range of
  // a range download) and this request's process-unique serial.
  std::string generateCacheKey();
  std::uint64_t serial() const { return serial_; }
  static std::string md5HexDigest(std::string_view text);
  pf::core::Bytes generatePostBody();
  // "YYYYMMDDhhmmss.jpeg" of the current local time (24-hour clock).
  static std::string GetSnapName();
  std::string description() const;

  // Hands the request to the shared queue; always false.
  bool send();
  void cancel();

 private:
  std::optional<pf::core::Bytes> httpBody_;
  std::optional<std::string> contentType_;
  pf::core::Dictionary parameters_;
  std::vector<std::weak_ptr<Mini_TTURLRequestDelegate>> delegates_;
  std::optional<std::string> cacheKey_;
  std::uint64_t serial_;
};
