#pragma once
// What to load: URL, method, header fields, body and the idle time-out.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pf/core/Value.h"

namespace pf::net {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

class URLRequest {
 public:
  static constexpr double kDefaultTimeoutInterval = 60.0;

  URLRequest() = default;
  explicit URLRequest(std::string url, double timeoutInterval = kDefaultTimeoutInterval);

  const std::string& url() const { return url_; }
  void setURL(std::string url) { url_ = std::move(url); }

  // "GET" unless set.
  const std::string& httpMethod() const { return method_; }
  void setHTTPMethod(std::string method) { method_ = std::move(method); }

  // Seconds without any progress (nothing sent, nothing received) after
  // which the load fails with kURLErrorTimedOut, measured on the installed
  // clock. Zero or less: no limit.
  double timeoutInterval() const { return timeoutInterval_; }
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

  // Header fields, in the order first set. Names compare without regard to
  // case. setValue replaces the field's value; addValue appends ", value"
  // to an existing one. Values are kept as given: a request whose fields
  // hold a line break is refused when its connection starts.
  void setValue(std::string_view value, std::string_view field);
  void addValue(std::string_view value, std::string_view field);
  std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
  const HeaderFields& allHTTPHeaderFields() const { return headers_; }

  // Whether a redirect reply (301, 302, 303, 307, 308 with a Location) is
  // followed; true unless set. A redirect that is not followed is delivered
  // as the final reply, with its body.
  bool followsRedirects() const { return followsRedirects_; }
  void setFollowsRedirects(bool follows) { followsRedirects_ = follows; }

  // Absent: no body. Present and empty: a body of length zero.
  const std::optional<pf::core::Bytes>& httpBody() const { return body_; }
  void setHTTPBody(std::optional<pf::core::Bytes> body) { body_ = std::move(body); }

  // A field name must be an HTTP token; neither name nor value may hold
  // CR, LF or NUL.
  static bool isValidHeaderField(std::string_view name, std::string_view value);
  static bool isValidMethod(std::string_view method);

 private:
  std::string url_;
  std::string method_ = "GET";
  double timeoutInterval_ = kDefaultTimeoutInterval;
  bool followsRedirects_ = true;
  HeaderFields headers_;
  std::optional<pf::core::Bytes> body_;
};

}  // namespace pf::net
