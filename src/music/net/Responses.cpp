/*
 * Turns received bytes into what a request asked for, either raw data or a decoded image, and
 * handles the text of range headers. The factories at the end build the user info objects attached
 * to requests.
 */
#include <cctype>

#include "music/Mini_TTURLDataResponse.h"
#include "music/Mini_TTURLImageResponse.h"
#include "music/Mini_TTURLRangeDataResponse.h"
#include "music/Mini_TTUserInfo.h"
#include "net/MiniText.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

std::optional<pf::net::URLError> Mini_TTURLDataResponse::processResponse(Mini_TTURLRequest&,
                                                                        const pf::net::URLResponse&,
                                                                        const pf::core::Bytes& data) {
  data_ = data;
  return std::nullopt;
}

std::optional<pf::net::URLError> Mini_TTURLImageResponse::processResponse(Mini_TTURLRequest&,
                                                                         const pf::net::URLResponse&,
                                                                         const pf::core::Bytes& data) {
  // Empty data gives a null image and still no error, so callers have to check image themselves.
  image = data.empty() ? nullptr : pf::gfx::decodeImage(data);
  return std::nullopt;
}

std::string Mini_TTURLRangeDataResponse::rangeHeaderValue() const {
  // A negative end stands for an open range, so nothing follows the dash.
  if (nRequestRangeEnd >= 0)
    return "bytes= " + std::to_string(nRequestRangeStart) + "-" + std::to_string(nRequestRangeEnd);
  return "bytes= " + std::to_string(nRequestRangeStart) + "-";
}

// For "bytes 100-199/5000" the text after the blank is "100-199/5000", which gives a start of 100
// and a total of 5000. The end of the range is not stored. A missing blank or dash leaves both
// fields unchanged; a missing slash leaves only the total unchanged.
void Mini_TTURLRangeDataResponse::parseContentRange(const std::string& value) {
  auto blank = value.find(' ');
  if (blank == std::string::npos) return;
  std::string rest = value.substr(blank + 1);
  auto dash = rest.find('-');
  if (dash == std::string::npos) return;
  nRangeStart = miniIntegerValue(rest.substr(0, dash));
  std::string tail = rest.substr(dash + 1);
  auto slash = tail.find('/');
  if (slash == std::string::npos) return;
  nRangeTotalSize = miniIntegerValue(tail.substr(slash + 1));
}

std::shared_ptr<Mini_TTUserInfo> Mini_TTUserInfo::topicStrongWeak(std::optional<std::string> topic,
                                                                  pf::core::ObjectRef strong, std::weak_ptr<void> weak) {
  return std::make_shared<Mini_TTUserInfo>(std::move(topic), std::move(strong), std::move(weak));
}
std::shared_ptr<Mini_TTUserInfo> Mini_TTUserInfo::topicOnly(std::string topic) {
  return topicStrongWeak(std::move(topic), nullptr, {});
}
// The queue compares this weak object's address in cancelRequestsWithDelegate, so requests can be
// cancelled by it without keeping it alive.
std::shared_ptr<Mini_TTUserInfo> Mini_TTUserInfo::weakOnly(std::weak_ptr<void> weak) {
  return topicStrongWeak(std::nullopt, nullptr, std::move(weak));
}
