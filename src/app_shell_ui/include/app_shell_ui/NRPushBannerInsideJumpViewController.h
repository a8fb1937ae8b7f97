#pragma once
// The in-app link router: turns a banner's link type and link into an
// action on the root page: the system browser (0), the web panel (1), the
// web panel with the account's session id (2), or an app link (3) of the
// scheme "CorvanePelto", whose host names a module (editor, profile, topic,
// message, maps, picture blog, web container) and whose query carries the
// module's parameters.
//
// Safety: only http and https links reach the system browser and the web
// panel; the session id is added only to https addresses of the service's
// own hosts (NRShellSettings::sessionIdHosts), never to another address,
// which then opens without it. One shared router; main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class NRMajorViewController;

inline constexpr const char* kNRAppLinkScheme = "CorvanePelto";

class NRPushBannerInsideJumpViewController {
 public:
  using Params = std::map<std::string, std::string>;
  struct ParsedLink {
    std::string module;            // the host in lower case
    std::optional<Params> params;  // absent when the query yields none
  };
  // Opens an operation web container (content type, address). The default
  // shows the address in a full-screen web panel of the root page.
  using OperationContainerOpener = std::function<void(int contentType, const std::string& url)>;

  static std::shared_ptr<NRPushBannerInsideJumpViewController> sharedInstance();
  static void releaseInstance();

  std::shared_ptr<NRMajorViewController> mainViewController() const { return main_.lock(); }
  void setMainViewController(const std::shared_ptr<NRMajorViewController>& main) { main_ = main; }
  void setOperationContainerOpener(OperationContainerOpener opener) { operationOpener_ = std::move(opener); }

  void jumpToViewByLinkType(std::uint8_t linkType, const std::optional<std::string>& url);
  std::optional<ParsedLink> parsePushBannerUrl(const std::optional<std::string>& url) const;
  void distributionToInsideJumpWithUrl(const std::optional<std::string>& url);
  static std::optional<Params> parseParameters(const std::optional<std::string>& query);
  static std::optional<Params> parseWebParameters(const std::optional<std::string>& query);

  // True for http and https addresses.
  static bool isWebAddress(const std::string& url);
  // The address with the current session id after "sid=" (or "&sid=<id>"
  // appended when `append`), when it may carry it; otherwise unchanged.
  static std::string withSessionId(const std::string& url, bool append);

 private:
  struct Split {
    std::string module;
    std::string query;
  };
  std::optional<Split> split(const std::optional<std::string>& url) const;
  void openInWebPanel(const std::string& url);
  void jumpToEditWithUrl(const std::string& query);
  void jumpToPersonalDetailWithUrl(const std::string& query);
  void jumpToTopicDetailWithUrl(const std::string& query);
  void jumpToMessageDetailWithUrl(const std::string& query);
  void jumpToAroundUserWithUrl(const std::string& query);
  void jumpToAroundMsgWithUrl(const std::string& query);
  void jumpToPictureFlowWithUrl(const std::string& query);
  void jumpToPassThroughMsgWithUrl(const std::string& query);
  void jumpToPassThroughPeopleWithUrl(const std::string& query);
  void jumpToAppWebViewWithUrl(const std::string& query);

  std::weak_ptr<NRMajorViewController> main_;
  OperationContainerOpener operationOpener_;
};
