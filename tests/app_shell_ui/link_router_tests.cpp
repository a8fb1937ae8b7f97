// The in-app link router over the root page: each banner link type, every
// module of the app scheme, refused schemes, the query rules, and the
// session id added only to https addresses of the service's own hosts.
#include <gtest/gtest.h>

#include "LoginUiTestSupport.h"
#include "app_shell/NRShellSettings.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRPlaceholderDetailView.h"
#include "app_shell_ui/NRPlaceholderViewController.h"
#include "app_shell_ui/NRPlaceholderWebPanel.h"
#include "app_shell_ui/NRPushBannerInsideJumpViewController.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/NRShellHooks.h"
#include "foundation/PlaceTopicListRecords.h"

namespace {

using login_ui_test::LoginUiFixture;
using Router = NRPushBannerInsideJumpViewController;

// Runs the router against a real root page whose detail pages, screens and web panels come from
// recording factories. Each factory notes the request and still returns a placeholder, so the root
// page works as usual while a test reads which requests a link caused and in what order.
class LinkRouterTest : public LoginUiFixture {
 protected:
  void SetUp() override {
    LoginUiFixture::SetUp();
    // The resets come before the registrations, which they would otherwise wipe out. The
    // registrations in turn come before the root page is created, so whatever it opens passes
    // through the recorders.
    NRPageFactory::reset();
    NRShellHooks::reset();
    for (int kind = 1; kind <= 5; ++kind) {
      NRPageFactory::registerDetailPage(kind, [this](const NRDetailRequest& r, const pf::gfx::Rect& frame) {
        details_.push_back(r);
        return NRPlaceholderDetailView::make(r, frame);
      });
    }
    for (int kind = 1; kind <= 11; ++kind) {
      NRPageFactory::registerScreen(kind, [this](const NRScreenRequest& r) {
        // The map guide is still built but left out of the record. The tests address screens_ by
        // index, and an extra entry would shift the ones they check.
        if (r.kind != NRScreenKind::MapGuide) screens_.push_back(r);
        return std::make_shared<NRPlaceholderViewController>(r);
      });
    }
    NRPageFactory::registerWebPanel([this](const std::string& url, bool fullScreen) {
      panels_.push_back({url, fullScreen});
      return NRPlaceholderWebPanel::create(url, fullScreen);
    });
    major_ = NRBaseUIViewController::create<NRMajorViewController>();
    start(3, major_);
    major_->initMembers();
    settle();
    router_ = Router::sharedInstance();
    router_->setMainViewController(major_);
    // Addresses meant for the system browser end up in opened_, so no test opens anything outside
    // the process. The opener returns 0 for every address.
    pf::ui::Application::sharedApplication().setURLOpener([this](const std::string& url) {
      opened_.push_back(url);
      return 0;
    });
  }
  // The router goes first because it was given the root page. The clock then runs on while the
  // page still exists, so timed work falling due meets a live object, and only afterwards are its
  // members released. The factories are reset last of these, since their callbacks capture the
  // fixture.
  void TearDown() override {
    Router::releaseInstance();
    advance(5);
    major_->releaseMembers();
    major_.reset();
    NRPageFactory::reset();
    LoginUiFixture::TearDown();
  }
  // The answer is queued before the request that consumes it. When this returns the current user's
  // session id is "sid-alice", the value the expected addresses contain. A failed assertion here
  // only leaves this helper, not the calling test.
  void signIn() {
    server_.enqueue(nrtest::CommandReply::answer(logic_test::grantAnswer("alice", 42)));
    service()->LoginManagerSendRequest("alice", "pw");
    ASSERT_TRUE(waitForEvents(recorder_->events, 1));
    ASSERT_EQ(NRConfig::sidOfCurrentUser(), "sid-alice");
  }
  // Empties the records only. Pages and panels already open on the root page stay there.
  void clear() {
    details_.clear();
    screens_.clear();
    panels_.clear();
    opened_.clear();
  }

  std::shared_ptr<NRMajorViewController> major_;
  std::shared_ptr<Router> router_;
  std::vector<NRDetailRequest> details_;
  std::vector<NRScreenRequest> screens_;
  // Each entry is the address of a panel and whether it was asked to fill the screen.
  std::vector<std::pair<std::string, bool>> panels_;
  std::vector<std::string> opened_;
};

TEST_F(LinkRouterTest, LinkTypesReachTheBrowserTheWebPanelAndTheAppOnlyForTheirSchemes) {
  // Type 0 hands web addresses to the browser. The telephone, script and app links after it are
  // refused, and the app link does not fall through to the app's own pages either: screens_ is
  // still empty at the end.
  router_->jumpToViewByLinkType(0, "https://news.example/a");
  router_->jumpToViewByLinkType(0, "tel:12345");
  router_->jumpToViewByLinkType(0, "javascript:alert(1)");
  router_->jumpToViewByLinkType(0, "CorvanePelto://arounduserlist");
  EXPECT_EQ(opened_, std::vector<std::string>{"https://news.example/a"});
  router_->jumpToViewByLinkType(1, "http://news.example/b");
  router_->jumpToViewByLinkType(1, "file:///etc/passwd");
  router_->jumpToViewByLinkType(1, "ftp://files.example/x");
  ASSERT_EQ(panels_.size(), 1u);
  EXPECT_EQ(panels_[0].first, "http://news.example/b");
  // A panel opened by a banner link does not ask for the full screen.
  EXPECT_FALSE(panels_[0].second);
  EXPECT_EQ(major_->webView()->initialUrl(), "http://news.example/b");
  // An app link given another scheme does nothing; link type 4 is unknown.
  router_->jumpToViewByLinkType(3, "https://news.example/c");
  router_->jumpToViewByLinkType(4, "https://news.example/d");
  router_->jumpToViewByLinkType(3, "otherapp://personaldetail?userid=abc");
  // The records are never cleared in this test, so these totals cover every link above and not
  // just the last three.
  EXPECT_EQ(panels_.size(), 1u);
  EXPECT_TRUE(details_.empty());
  EXPECT_TRUE(screens_.empty());
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(LinkRouterTest, TheSessionIdGoesOnlyToHttpsAddressesOfTheServiceOwnHosts) {
  // Without a login there is no session id to add, and the cases that must stay unchanged would
  // pass for the wrong reason.
  signIn();
  struct Case {
    const char* link;
    const char* opened;
  };
  // The host must equal an allowed name or be a subdomain of it, and the scheme must be https.
  // Names that merely contain the allowed one, or end in the same letters without a dot before
  // them, do not match. Text before an @ is user information, so the host is what follows it. On a
  // match "&sid=" and the id are appended to the query.
  const std::vector<Case> cases = {
      {"https://m.pelto.example/act?a=1", "https://m.pelto.example/act?a=1&sid=sid-alice"},
      {"https://pelto.example/act?a=1", "https://pelto.example/act?a=1&sid=sid-alice"},
      {"http://m.pelto.example/act?a=1", "http://m.pelto.example/act?a=1"},
      {"https://evil.example/act?a=1", "https://evil.example/act?a=1"},
      {"https://pelto.example.evil.example/x?a=1", "https://pelto.example.evil.example/x?a=1"},
      {"https://evilpelto.example/x?a=1", "https://evilpelto.example/x?a=1"},
      {"https://pelto.example@evil.example/x?a=1", "https://pelto.example@evil.example/x?a=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // One link gives one panel, so the record is emptied for each case to keep index 0 the panel
    // of this link.
    clear();
    router_->jumpToViewByLinkType(2, c.link);
    ASSERT_EQ(panels_.size(), 1u);
    EXPECT_EQ(panels_[0].first, c.opened);
  }
  // The allow-list is a setting.
  config_->defaults()->setObject(pf::core::Value(pf::core::Array{pf::core::Value("partner.example")}),
                                 NRShellSettings::kSessionIdHostsKey);
  clear();
  router_->jumpToViewByLinkType(2, "https://partner.example/p?x=1");
  router_->jumpToViewByLinkType(2, "https://m.pelto.example/act?a=1");
  ASSERT_EQ(panels_.size(), 2u);
  EXPECT_EQ(panels_[0].first, "https://partner.example/p?x=1&sid=sid-alice");
  // The stored list replaces the default one instead of adding to it: the service's own host,
  // which received the id above, now gets its address back unchanged.
  EXPECT_EQ(panels_[1].first, "https://m.pelto.example/act?a=1");
}

TEST_F(LinkRouterTest, ModulesOfTheAppSchemeOpenTheirPages) {
  // Scheme, module and parameter names are matched without regard to case, while the value "abc"
  // is passed on as written.
  router_->distributionToInsideJumpWithUrl("corvanepelto://PersonalDetail?UserID=abc");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://topicmsg?topicname=%E6%97%85%E8%A1%8C");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://messagedetail?messageid=123");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://messagedetail?messageid=abc");
  ASSERT_EQ(details_.size(), 4u);
  EXPECT_EQ(details_[0].kind, NRDetailKind::GuestProfile);
  EXPECT_EQ(details_[0].accountId, "abc");
  EXPECT_EQ(details_[0].nickName, "");
  EXPECT_EQ(details_[1].kind, NRDetailKind::Topic);
  // The topic name arrives percent-escaped and must reach the request as decoded UTF-8 text.
  EXPECT_EQ(details_[1].topic->text(), "旅行");
  EXPECT_EQ(details_[2].msgId, 123);
  EXPECT_FALSE(details_[2].isKept);
  // A message id that is not a number still opens the page, with the id 0.
  EXPECT_EQ(details_[3].msgId, 0);

  router_->distributionToInsideJumpWithUrl("CorvanePelto://edit");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://edit?content=hi%20there&openlbs=1&cancelable=NO");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://arounduserlist");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://aroundmsglist");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://channeldetail?channelid=-1");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://channeldetail");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://channeldetail?channelid=7");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://passthrough?latitude=22.5&longitude=114.1");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://passthroughpeople?latitude=1.5");
  // Nine links give eight screens. Of the two channel links without a usable id, -1 and none at
  // all, just one opens the picture flow, and it carries the id 0.
  ASSERT_EQ(screens_.size(), 8u);
  EXPECT_EQ(screens_[0].kind, NRScreenKind::Editor);
  EXPECT_FALSE(screens_[0].text);
  // A bare edit link shows the defaults: no text, no location, and cancelable. The next link
  // overrides all three.
  EXPECT_FALSE(screens_[0].openLbs);
  EXPECT_TRUE(screens_[0].cancelable);
  EXPECT_EQ(screens_[1].text, "hi there");
  EXPECT_TRUE(screens_[1].openLbs);
  EXPECT_FALSE(screens_[1].cancelable);
  EXPECT_EQ(screens_[2].kind, NRScreenKind::Map);
  // The data type tells people from messages on the map, 2 for people and 1 for messages. The two
  // passthrough modules follow the same split and add a position.
  EXPECT_EQ(screens_[2].dataType, 2);
  EXPECT_EQ(screens_[3].dataType, 1);
  EXPECT_EQ(screens_[4].kind, NRScreenKind::PictureFlow);
  EXPECT_EQ(screens_[4].channelId, 0);
  EXPECT_EQ(screens_[5].channelId, 7);
  EXPECT_EQ(screens_[6].dataType, 1);
  EXPECT_EQ(screens_[6].latitude, 22.5);
  EXPECT_EQ(screens_[6].longitude, 114.1);
  EXPECT_EQ(screens_[7].dataType, 2);
  EXPECT_EQ(screens_[7].latitude, 1.5);
  // A coordinate missing from the link is read as 0 and does not stop the map from opening.
  EXPECT_EQ(screens_[7].longitude, 0.0);
}

TEST_F(LinkRouterTest, LinksThatDoNothing) {
  // The profile link shows how strict the query rule is: it works with the user id alone, but does
  // nothing with a second parameter, with no parameter or with an empty id. The other links have a
  // wrong parameter name, a module that opens nothing, no module, or a different scheme or form.
  for (const char* link : {"CorvanePelto://personaldetail?userid=abc&x=1", "CorvanePelto://personaldetail",
                           "CorvanePelto://personaldetail?userid=", "CorvanePelto://topicmsg?name=x",
                           "CorvanePelto://msgwall?id=1", "CorvanePelto://chat", "CorvanePelto://hotmsg",
                           "CorvanePelto://unknown?a=1", "CorvanePelto://", "CorvanePelto:personaldetail?userid=a",
                           "http://personaldetail?userid=abc", ""}) {
    SCOPED_TRACE(link);
    router_->distributionToInsideJumpWithUrl(std::string(link));
  }
  // Without the root page, only the editor opens.
  router_->setMainViewController(nullptr);
  router_->distributionToInsideJumpWithUrl("CorvanePelto://personaldetail?userid=abc");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://arounduserlist");
  router_->distributionToInsideJumpWithUrl("CorvanePelto://edit?content=x");
  EXPECT_TRUE(details_.empty());
  // Nothing is cleared after the loop, so this single editor also proves that none of the links in
  // the loop opened a screen.
  ASSERT_EQ(screens_.size(), 1u);
  EXPECT_EQ(screens_[0].kind, NRScreenKind::Editor);
  EXPECT_TRUE(panels_.empty());
}

TEST_F(LinkRouterTest, WebViewModuleOpensPanelsAndOperationContainers) {
  signIn();
  std::vector<std::pair<int, std::string>> containers;
  // The opener writes to a vector local to this test, so no container may be opened once the test
  // body has ended.
  router_->setOperationContainerOpener(
      [&](int type, const std::string& url) { containers.emplace_back(type, url); });
  // Web-view types 1 and 2 open the operation container (content type 0 and
  // 1); only an address that holds "sid=" gets the session id after it (on
  // the service's own https hosts) and "#" with the page name at its end.
  // Type 0 opens the web panel with the address as it stands.
  enum class Opens { Container, Panel, Nothing };
  // The content type is compared only when a container opens, and the address only when a
  // container or a panel does. In the other rows they are fillers.
  struct Case {
    const char* link;
    Opens opens;
    int contentType;
    const char* address;
  };
  const std::string p = "CorvanePelto://webview?";
  // The id is inserted directly after "sid=", found in either case, so the parameters behind it
  // stay in place: "sid=&b=2" becomes "sid=sid-alice&b=2". Without a page name a bare "#" is still
  // added. An address without "sid=" gets neither. A link with no web-view type behaves like type
  // 0, and type 3 or a missing address opens nothing.
  const Case cases[] = {
      {"webviewtype=1&pagename=p&url=https://act.pelto.example/page?a=1&sid=&b=2", Opens::Container, 0,
       "https://act.pelto.example/page?a=1&sid=sid-alice&b=2#p"},
      {"webviewtype=2&pagename=q&url=https://act.pelto.example/q?SID=&x=1", Opens::Container, 1,
       "https://act.pelto.example/q?SID=sid-alice&x=1#q"},
      {"webviewtype=1&url=https://act.pelto.example/page?sid=&b=2", Opens::Container, 0,
       "https://act.pelto.example/page?sid=sid-alice&b=2#"},
      {"webviewtype=1&pagename=p&url=https://act.pelto.example/p?a=1", Opens::Container, 0,
       "https://act.pelto.example/p?a=1"},
      {"webviewtype=2&pagename=q&url=https://act.pelto.example/p", Opens::Container, 1, "https://act.pelto.example/p"},
      {"webviewtype=1&url=http://news.example/x?a=1", Opens::Container, 0, "http://news.example/x?a=1"},
      {"webviewtype=2&url=http://news.example/x", Opens::Container, 1, "http://news.example/x"},
      // Another host, or plain http: the page name but never the session id.
      {"webviewtype=2&pagename=q&url=https://other.example/page?sid=&b=2", Opens::Container, 1,
       "https://other.example/page?sid=&b=2#q"},
      {"webviewtype=1&pagename=p&url=http://act.pelto.example/page?sid=", Opens::Container, 0,
       "http://act.pelto.example/page?sid=#p"},
      {"webviewtype=0&pagename=p&url=https://act.pelto.example/page?sid=&b=2", Opens::Panel, 0,
       "https://act.pelto.example/page?sid=&b=2"},
      {"url=http://news.example/x?a=1&b=2", Opens::Panel, 0, "http://news.example/x?a=1&b=2"},
      {"webviewtype=0&url=tel:123", Opens::Nothing, 0, ""},
      {"webviewtype=1&pagename=p&url=javascript:alert(1)//sid=", Opens::Nothing, 0, ""},
      {"webviewtype=3&url=http://news.example/", Opens::Nothing, 0, ""},
      {"webviewtype=1&pagename=p", Opens::Nothing, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    containers.clear();
    clear();
    router_->distributionToInsideJumpWithUrl(p + c.link);
    switch (c.opens) {
      case Opens::Container:
        EXPECT_TRUE(panels_.empty());
        // Comparing the whole list also checks that the container was opened once and not twice.
        EXPECT_EQ(containers, (std::vector<std::pair<int, std::string>>{{c.contentType, c.address}}));
        break;
      case Opens::Panel:
        EXPECT_TRUE(containers.empty());
        ASSERT_EQ(panels_.size(), 1u);
        EXPECT_EQ(panels_[0].first, c.address);
        break;
      case Opens::Nothing:
        EXPECT_TRUE(containers.empty());
        EXPECT_TRUE(panels_.empty());
        break;
    }
  }
}

// These checks need no root page or login. The query parsers are called on the class, and only
// splitting a whole link takes the shared router.
TEST(LinkRouterParsing, QueriesSplitIntoPairsByTheRules) {
  using P = Router::Params;
  struct Case {
    const char* query;
    std::optional<P> expected;
  };
  // No query at all gives no parameters, while a query whose pairs are all refused gives an empty
  // set. A pair is dropped, and its neighbours kept, when it has no "=", a second "=", or a value
  // that does not decode. An empty value is allowed, names are lower-cased, and of two equal names
  // the later wins: "a=1&a=2" gives 2.
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"UserID=abc", P{{"userid", "abc"}}},
      {"a=b=c&d=1", P{{"d", "1"}}},
      {"a=%zz&b=%41", P{{"b", "A"}}},
      {"a=%FF", P{}},
      // Values must be well-formed UTF-8, written raw or escaped: no code
      // point past U+10FFFF, no surrogate, no overlong form.
      {"a=%E4%BD%A0&b=\xE4\xBD\xA0", P{{"a", "\xE4\xBD\xA0"}, {"b", "\xE4\xBD\xA0"}}},
      {"a=\xF6\x8D\x9E\x98&b=1", P{{"b", "1"}}},
      {"a=%F4%90%80%80", P{}},
      {"a=%ED%A0%80", P{}},
      {"a=%C0%80", P{}},
      {"a=%E0%80%AF", P{}},
      {"a=1&a=2", P{{"a", "2"}}},
      {"novalue&x=", P{{"x", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Router::parseParameters(std::string(c.query)), c.expected);
  }
  // The web form treats everything after "url=" as the address, so its own "&" and "%41" stay
  // untouched. The address therefore has to be the last parameter of a link.
  EXPECT_EQ(Router::parseWebParameters(std::string("webviewtype=1&URL=http://x/?a=%41&b")),
            (P{{"webviewtype", "1"}, {"url", "http://x/?a=%41&b"}}));
  // Without an address the other parameters are worthless and the whole result is empty, which is
  // why such a web-view link opens nothing.
  EXPECT_EQ(Router::parseWebParameters(std::string("webviewtype=1")), std::nullopt);
  auto parsed = Router::sharedInstance()->parsePushBannerUrl(std::string("CorvanePelto://PassThrough?Latitude=1.5"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->module, "passthrough");
  EXPECT_EQ(parsed->params, (P{{"latitude", "1.5"}}));
  // A link without a query still parses to a module. Only its parameters are absent, so the result
  // can be dereferenced here.
  EXPECT_FALSE(Router::sharedInstance()->parsePushBannerUrl(std::string("CorvanePelto://arounduserlist"))->params);
  // No fixture cleans up after this test, so it releases the shared router itself and leaves none
  // behind for the tests that follow.
  Router::releaseInstance();
}

}  // namespace
