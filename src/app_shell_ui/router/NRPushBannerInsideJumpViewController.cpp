/*
 * Turns links from push messages and banners into navigation inside the app. jumpToViewByLinkType
 * picks between the system browser, the web panel and an in-app link. An in-app link is split into
 * a module name and a query, the name is looked up in a table, and the matching jump method reads
 * its parameters and drives the main view controller. Links that cannot be read or that name an
 * unknown module are dropped without a message. Web addresses are checked for http or https before
 * they are opened.
 */
#include "app_shell_ui/NRPushBannerInsideJumpViewController.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "app_shell/NRShellSettings.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideView.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Unicode.h"
#include "pf/ui/Application.h"

namespace {

std::shared_ptr<NRPushBannerInsideJumpViewController>& sharedPushBannerInsideJumpViewControllerSlot() {
  // Holds the one shared instance, created by sharedInstance() and dropped by releaseInstance().
  static std::shared_ptr<NRPushBannerInsideJumpViewController> slot;
  return slot;
}

std::string lower(std::string s) {
  // The character goes through unsigned char because tolower is undefined for negative values,
  // which bytes above 127 can be. The length does not change, so offsets found in the lowered text
  // fit the original.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Empty parts are kept: "a&&b" gives "a", "" and "b", and an empty text gives one empty part. The
// callers rely on the count.
std::vector<std::string> splitAt(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// Percent escapes replaced as UTF-8; nothing for a bad escape or bytes that are no UTF-8.
std::optional<std::string> unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Two characters must follow the percent sign. In "%4" the index is 0 and the size 2, so the
    // escape is cut short and the whole text is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    if (!std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
      return std::nullopt;
    // "%41" is read as hexadecimal 41, which is 65 or "A". The digits were checked above because
    // stoi throws when it finds none.
    out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
    i += 2;
  }
  // Checked once at the end, since one character may be spread over several escapes: "%C3%A9" is
  // valid as a pair but not halfway.
  if (!pf::core::isValidUtf8(out)) return std::nullopt;
  return out;
}

void addPairs(const std::string& query, NRPushBannerInsideJumpViewController::Params& params) {
  for (const auto& part : splitAt(query, '&')) {
    const auto pieces = splitAt(part, '=');
    // A part needs exactly one "=", so "a" and "a=b=c" are both skipped while the other pairs
    // still count.
    if (pieces.size() != 2) continue;
    auto value = unescape(pieces[1]);
    // A bad escape drops its own pair and not the whole query.
    if (!value) continue;
    // Names are stored in lower case, so lookups must use lower case too. If a name comes twice,
    // the later value replaces the earlier.
    params[lower(pieces[0])] = *value;
  }
}

std::int64_t toInt64(const std::string& text) {
  // Leading digits as a number, 0 when there are none (as a string's value reading does).
  return static_cast<std::int64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// Reads as much of the front as forms a number, and gives 0 when nothing does.
double toDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

bool boolValue(const std::string& text) {
  // A string's boolean value: leading spaces, then Y, y, T, t or a digit 1-9.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  while (i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == '0')) ++i;
  // "00" is used up by the skipping above and is false, while "-01" stops at the 1 and is true.
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The one parameter of a module that asks for exactly one.
std::optional<std::string> onlyParameter(const std::string& query, const char* name) {
  auto params = NRPushBannerInsideJumpViewController::parseParameters(query);
  // The count is taken after unusable parts are dropped: "userid=5&x=1" has two parameters and is
  // refused, "userid=5&x" has one and passes.
  if (!params || params->size() != 1) return std::nullopt;
  auto it = params->find(name);
  if (it == params->end() || it->second.empty()) return std::nullopt;
  return it->second;
}

}  // namespace

std::shared_ptr<NRPushBannerInsideJumpViewController> NRPushBannerInsideJumpViewController::sharedInstance() {
  auto& slot = sharedPushBannerInsideJumpViewControllerSlot();
  if (!slot) slot = std::make_shared<NRPushBannerInsideJumpViewController>();
  return slot;
}

// Gives up the slot's reference; an instance still held elsewhere lives on, and the next
// sharedInstance() makes a new one.
void NRPushBannerInsideJumpViewController::releaseInstance() { sharedPushBannerInsideJumpViewControllerSlot().reset(); }

bool NRPushBannerInsideJumpViewController::isWebAddress(const std::string& url) {
  const std::string l = lower(url.substr(0, 8));
  return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

// Adds the user's session id in one of two ways. With append, "&sid=" and the id go at the end;
// otherwise the id is inserted right after an existing "sid=". With the id S, "p?sid=&x=1" becomes
// "p?sid=S&x=1".
std::string NRPushBannerInsideJumpViewController::withSessionId(const std::string& url, bool append) {
  const auto sid = NRConfig::sidOfCurrentUser();
  // Without a signed-in session, or for an address that the settings do not allow to carry the id,
  // the address comes back unchanged. This check must stay ahead of both ways of adding it.
  if (!sid || !NRShellSettings::mayCarrySessionId(url)) return url;
  if (append) return url + "&sid=" + *sid;
  const auto at = lower(url).find("sid=");
  if (at == std::string::npos) return url;
  // The 4 is the length of "sid=", so the cut falls just behind the equals sign.
  return url.substr(0, at + 4) + *sid + url.substr(at + 4);
}

void NRPushBannerInsideJumpViewController::openInWebPanel(const std::string& url) {
  if (!isWebAddress(url)) return;
  if (auto main = mainViewController()) main->showWebViewController(url);
}

// Type 0 leaves the app, 1 opens the web panel, 2 does the same with the session id added, and 3
// is an in-app link. Other numbers are ignored.
void NRPushBannerInsideJumpViewController::jumpToViewByLinkType(std::uint8_t linkType,
                                                               const std::optional<std::string>& url) {
  if (!url || url->empty()) return;
  switch (linkType) {
    case 0:
      if (isWebAddress(*url)) pf::ui::Application::sharedApplication().openURL(*url);
      break;
    case 1: openInWebPanel(*url); break;
    case 2: openInWebPanel(withSessionId(*url, true)); break;
    case 3: distributionToInsideJumpWithUrl(url); break;
    default: break;
  }
}

// Takes an in-app link apart. After the app's scheme, "://MessageDetail?messageid=42#x" gives the
// module "messagedetail" and the query "messageid=42". Another scheme, a missing "://" or an empty
// module gives nothing.
std::optional<NRPushBannerInsideJumpViewController::Split> NRPushBannerInsideJumpViewController::split(
    const std::optional<std::string>& url) const {
  if (!url || url->empty()) return std::nullopt;
  const auto colon = url->find("://");
  if (colon == std::string::npos) return std::nullopt;
  if (lower(url->substr(0, colon)) != lower(kNRAppLinkScheme)) return std::nullopt;
  const std::string rest = url->substr(colon + 3);
  // With none of these characters, end is npos and the whole rest is the module name.
  const auto end = rest.find_first_of("/?#");
  Split s;
  s.module = lower(rest.substr(0, end));
  if (s.module.empty()) return std::nullopt;
  const auto q = rest.find('?');
  // The query runs from behind the question mark up to a "#", or to the end if there is none.
  if (q != std::string::npos) s.query = rest.substr(q + 1, rest.find('#', q) == std::string::npos
                                                                ? std::string::npos
                                                                : rest.find('#', q) - q - 1);
  return s;
}

std::optional<NRPushBannerInsideJumpViewController::ParsedLink> NRPushBannerInsideJumpViewController::parsePushBannerUrl(
    const std::optional<std::string>& url) const {
  auto s = split(url);
  if (!s) return std::nullopt;
  // A link without a query is still valid: the module is set and the parameters are absent.
  return ParsedLink{s->module, parseParameters(s->query)};
}

std::optional<NRPushBannerInsideJumpViewController::Params> NRPushBannerInsideJumpViewController::parseParameters(
    const std::optional<std::string>& query) {
  // No query gives nothing, whereas a query without one usable pair gives an empty map;
  // onlyParameter refuses both.
  if (!query || query->empty()) return std::nullopt;
  Params params;
  addPairs(*query, params);
  return params;
}

std::optional<NRPushBannerInsideJumpViewController::Params> NRPushBannerInsideJumpViewController::parseWebParameters(
    const std::optional<std::string>& query) {
  if (!query || query->empty()) return std::nullopt;
  const auto at = lower(*query).find("url=");
  if (at == std::string::npos) return std::nullopt;
  Params params;
  // This piece usually ends in "&"; the empty part after it is skipped by addPairs.
  addPairs(query->substr(0, at), params);
  const std::string address = query->substr(at + 4);
  if (!address.empty()) params["url"] = address;
  return params;
}

void NRPushBannerInsideJumpViewController::distributionToInsideJumpWithUrl(const std::optional<std::string>& url) {
  auto s = split(url);
  if (!s) return;
  using Op = void (NRPushBannerInsideJumpViewController::*)(const std::string&);
  // Keys must be in lower case because split() lowers the module name. The table is built once,
  // and the shared signature is why methods that need no query still take one.
  static const std::map<std::string, Op> modules = {
      {"edit", &NRPushBannerInsideJumpViewController::jumpToEditWithUrl},
      {"personaldetail", &NRPushBannerInsideJumpViewController::jumpToPersonalDetailWithUrl},
      {"topicmsg", &NRPushBannerInsideJumpViewController::jumpToTopicDetailWithUrl},
      {"messagedetail", &NRPushBannerInsideJumpViewController::jumpToMessageDetailWithUrl},
      {"arounduserlist", &NRPushBannerInsideJumpViewController::jumpToAroundUserWithUrl},
      {"aroundmsglist", &NRPushBannerInsideJumpViewController::jumpToAroundMsgWithUrl},
      {"channeldetail", &NRPushBannerInsideJumpViewController::jumpToPictureFlowWithUrl},
      {"passthrough", &NRPushBannerInsideJumpViewController::jumpToPassThroughMsgWithUrl},
      {"passthroughpeople", &NRPushBannerInsideJumpViewController::jumpToPassThroughPeopleWithUrl},
      {"webview", &NRPushBannerInsideJumpViewController::jumpToAppWebViewWithUrl},
  };
  auto it = modules.find(s->module);
  if (it == modules.end()) return;
  (this->*(it->second))(s->query);
}

void NRPushBannerInsideJumpViewController::jumpToEditWithUrl(const std::string& query) {
  const auto params = parseParameters(query).value_or(Params{});
  NRScreenRequest request;
  request.kind = NRScreenKind::Editor;
  auto content = params.find("content");
  if (content != params.end()) request.text = content->second;
  auto lbs = params.find("openlbs");
  // The two switches have opposite defaults: a missing "openlbs" means off, while a missing
  // "cancelable" means the editor can be cancelled.
  request.openLbs = lbs != params.end() && boolValue(lbs->second);
  auto cancelable = params.find("cancelable");
  request.cancelable = cancelable == params.end() || boolValue(cancelable->second);
  auto editor = NRPageFactory::makeScreen(request);
  if (!editor) return;
  // The editor hosts itself on the root page when there is one.
  if (auto main = mainViewController()) main->setPostViewController(editor);
}

void NRPushBannerInsideJumpViewController::jumpToPersonalDetailWithUrl(const std::string& query) {
  auto main = mainViewController();
  auto id = onlyParameter(query, "userid");
  // Both checks come before the image viewer is hidden, so a link that leads nowhere does not
  // close what the user is looking at.
  if (!main || !id) return;
  main->hideMidImageView();
  main->rightSideProtocol()->rightSideViewPushGuestProfileView(*id, std::string(), true);
}

void NRPushBannerInsideJumpViewController::jumpToTopicDetailWithUrl(const std::string& query) {
  auto main = mainViewController();
  auto name = onlyParameter(query, "topicname");
  if (!main || !name) return;
  // The link carries nothing but a name, so a topic record with just its text is made for the
  // push.
  auto topic = std::make_shared<NRDataTopic>();
  topic->setText(*name);
  main->hideMidImageView();
  main->rightSideProtocol()->rightSideViewPushTopicView(topic, true);
}

void NRPushBannerInsideJumpViewController::jumpToMessageDetailWithUrl(const std::string& query) {
  auto main = mainViewController();
  auto id = onlyParameter(query, "messageid");
  if (!main || !id) return;
  main->hideMidImageView();
  // An id with no leading digits is read as 0 and pushed as such. The last argument marks the
  // message as not kept.
  main->rightSideProtocol()->rightSideViewPushMsgDetailViewByMsgId(toInt64(*id), true, false);
}

void NRPushBannerInsideJumpViewController::jumpToAroundUserWithUrl(const std::string&) {
  if (auto main = mainViewController()) main->showMapViewAroundUser();
}

void NRPushBannerInsideJumpViewController::jumpToAroundMsgWithUrl(const std::string&) {
  auto main = mainViewController();
  if (!main) return;
  main->hideMidImageView();
  main->showMapViewAroundTweet();
}

void NRPushBannerInsideJumpViewController::jumpToPictureFlowWithUrl(const std::string& query) {
  auto main = mainViewController();
  if (!main) return;
  const auto params = parseParameters(query).value_or(Params{});
  auto it = params.find("channelid");
  // A missing channel counts as 0 and is accepted; a negative one ends the jump before anything on
  // screen changes.
  const std::int64_t channel = it == params.end() ? 0 : toInt64(it->second);
  if (channel < 0) return;
  main->hideMidImageView();
  main->showPictureBlog(channel);
}

void NRPushBannerInsideJumpViewController::jumpToPassThroughMsgWithUrl(const std::string& query) {
  auto main = mainViewController();
  if (!main) return;
  const auto params = parseParameters(query).value_or(Params{});
  auto lat = params.find("latitude");
  auto lon = params.find("longitude");
  // A coordinate that is missing or does not start with a number is passed as 0.
  main->showMapViewAroundTweetWithLatitude(lat == params.end() ? 0 : toDouble(lat->second),
                                           lon == params.end() ? 0 : toDouble(lon->second));
}

void NRPushBannerInsideJumpViewController::jumpToPassThroughPeopleWithUrl(const std::string& query) {
  auto main = mainViewController();
  if (!main) return;
  const auto params = parseParameters(query).value_or(Params{});
  auto lat = params.find("latitude");
  auto lon = params.find("longitude");
  // Reads its coordinates by the same rules as the message map above, but opens the map of users.
  main->showMapViewAroundUserWithLatitude(lat == params.end() ? 0 : toDouble(lat->second),
                                          lon == params.end() ? 0 : toDouble(lon->second));
}

// Opens a web address in one of three forms. Type 0, also used when the type is missing, goes to
// the web panel with the address as given; 1 and 2 go to full screen; any other type does nothing.
void NRPushBannerInsideJumpViewController::jumpToAppWebViewWithUrl(const std::string& query) {
  const auto params = parseWebParameters(query);
  if (!params) return;
  auto typeIt = params->find("webviewtype");
  const std::int64_t type = typeIt == params->end() ? 0 : toInt64(typeIt->second);
  auto urlIt = params->find("url");
  if (urlIt == params->end() || urlIt->second.empty()) return;
  const std::string address = urlIt->second;
  if (type == 0) {
    openInWebPanel(address);
    return;
  }
  if (type != 1 && type != 2) return;
  // Only an address that asks for the session id ("sid=") is completed: the
  // id goes after it (on the service's own https hosts) and the page name
  // after "#" at the end. Any other address opens as it stands.
  std::string full = address;
  if (lower(address).find("sid=") != std::string::npos) {
    auto nameIt = params->find("pagename");
    // Without a page name the address still gets a "#" at the end, with nothing behind it.
    const std::string page = nameIt == params->end() ? std::string() : nameIt->second;
    full = withSessionId(address, false) + "#" + page;
  }
  // The web panel route checks the address inside openInWebPanel; this route has to do it here,
  // before either opener sees it.
  if (!isWebAddress(full)) return;
  // Type 2 becomes content type 1 and type 1 becomes 0. The number reaches operationOpener_ alone;
  // the full-screen fallback is given just the address.
  const int contentType = type == 2 ? 1 : 0;
  // A set opener takes over completely, and the main view controller is then not asked at all.
  if (operationOpener_) {
    operationOpener_(contentType, full);
  } else if (auto main = mainViewController()) {
    main->showWebViewInFullScreen(full);
  }
}
