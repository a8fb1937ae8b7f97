// The operation web container of the root page against the loopback HTTP
// server: the tall panel sliding in, pushed aside by a list drag in
// portrait, swipes, rotation and closing; the tip widget with its two pages
// (";;"); one container at a time; the scheme rule; the failure label and
// refresh. Pictures of both widgets are written as artefacts.
#include "DiscoveryUiTestSupport.h"

#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPushBannerInsideJumpViewController.h"
#include "discovery_ui/NROlympicTipView.h"
#include "discovery_ui/NROlympicWeiGuanView.h"
#include "discovery_ui/NROperationContainerHost.h"
#include "discovery_ui/NROperationContainerView.h"
#include "http_server.h"
#include "pf/ui/Button.h"
#include "pf/ui/ViewController.h"
#include "pf/web/WebView.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

// Tests call root() first, because open() hands the root controller to the shared container host.
// They then use advance() to let the slides finish before frames are read. The scheme test also
// builds a bare panel that needs neither a root page nor the host.
class OperationWebPanelTest : public DiscoveryUiFixture {
 protected:
  void SetUp() override {
    DiscoveryUiFixture::SetUp();
    // The handler looks at broken_ on each request, so a test can change the answer between two
    // loads of one address. The 500 branch has to stand before the .html branch, which would match
    // /broken.html as well and answer it with 200.
    site_.setHandler([this](const nrtest::HttpRequestRecord& r) {
      const std::string path = r.path();
      if (path == "/broken.html" && broken_) return nrtest::HttpReply::withStatus(500, "down");
      if (path.size() > 5 && path.substr(path.size() - 5) == ".html") {
        // The title comes from the path without its slash and ".html": for "/spring.html", 12
        // characters, substr(1, 6) gives "spring". waitTitle() relies on this. The size check
        // above keeps path.size() - 5 from wrapping on short paths.
        const std::string name = path.substr(1, path.size() - 6);
        return nrtest::HttpReply::ok("<html><head><title>" + name +
                                     "</title><meta name=\"viewport\" content=\"width=device-width\"></head><body style=\"background:#fce9d2;margin:0\"><h1>春节活动 " + name +
                                     "</h1><p>抢红包、看晚会、拜大年。</p><a href=\"/next.html\">下一页</a></body></html>")
            .header("Content-Type", "text/html; charset=utf-8");
      }
      return nrtest::HttpReply::withStatus(404, "missing");
    });
  }
  void TearDown() override {
    // The host and the router are shared instances that outlive a test, so the container and the
    // root page are taken from them here, before the base fixture tears down, and the next test
    // starts with neither.
    host()->reset();
    NRPushBannerInsideJumpViewController::sharedInstance()->setMainViewController(nullptr);
    DiscoveryUiFixture::TearDown();
  }
  static std::shared_ptr<NROperationContainerHost> host() { return NROperationContainerHost::shared(); }
  // Returns what the host holds right after the call, while the slide may still be running. If a
  // container of the same type is already open, the call closes it and the returned pointer is
  // that closing container.
  std::shared_ptr<NROperationContainerView> open(int type, const std::string& url) {
    host()->showOperationContainerView(major_, type, url);
    return host()->container();
  }
  // Also tells the router which root page to use. The in-app link test calls startRoot() directly
  // to leave that step out.
  void root(int orientation) {
    startRoot(orientation);
    NRPushBannerInsideJumpViewController::sharedInstance()->setMainViewController(major_);
  }
  // Checks the end of the load and the title together, so a load that ended in a failure or on
  // another page does not pass.
  bool waitTitle(const std::shared_ptr<pf::web::WebView>& web, const std::string& title) {
    return pumpUntil([&] { return !web->isLoading() && web->title() == title; });
  }
  // Starts in the middle of the view's width, 60 below its top, in window coordinates, and moves
  // sideways by dx; negative is leftward. The start follows the view: a 334 wide panel at x 434 is
  // touched at 601, and at 548 once it is pushed aside at 715. The second of advance() lets the
  // slide it causes finish.
  void swipe(const std::shared_ptr<pf::ui::View>& view, double dx) {
    const Point from = view->convertPointToView(Point{view->bounds().size.width / 2, 60}, nullptr);
    touches_->swipe(from, Point{from.x + dx, from.y});
    advance(1);
    settle();
  }
  nrtest::HttpServer site_;
  bool broken_ = false;
};

TEST_F(OperationWebPanelTest, TallPanelSlidesInIsPushedAsideAndSlidesOut) {
  root(pf::ui::kOrientationPortrait);
  auto c = open(NROperationContainerView::kTallPanel, site_.url("/spring.html"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->superview(), major_->view());
  auto& siblings = major_->view()->subviews();
  // Subviews are ordered from back to front, so an index difference of 1 means directly on top of
  // the operation area with nothing in between.
  EXPECT_EQ(std::find(siblings.begin(), siblings.end(), c) - std::find(siblings.begin(), siblings.end(), major_->operationAreaView()), 1)
      << "right above the operation area";
  // The slide starts with the panel wholly beyond the right edge of the 768 wide portrait window.
  // It is still on its way after 0.15 s and has arrived by 0.35 s.
  EXPECT_EQ(c->presentationFrame().origin.x, 768);
  advance(0.15);
  EXPECT_GT(c->presentationFrame().origin.x, 434);
  EXPECT_LT(c->presentationFrame().origin.x, 768);
  advance(0.2);
  // In portrait the panel ends flush with the window's right edge: 434 + 334 = 768.
  EXPECT_EQ(c->frame(), Rect(434, 10, 334, 984));
  auto panel = c->olympicWeiGuanWebView();
  ASSERT_TRUE(panel);
  // The page is inset by 7 on both sides, 7 + 320 + 7 = 334, and starts below the top 40 of the
  // panel.
  EXPECT_EQ(panel->webView()->frame(), Rect(7, 40, 320, 941));
  ASSERT_TRUE(waitTitle(panel->webView(), "spring"));
  EXPECT_EQ(panel->currentUrl(), site_.url("/spring.html"));

  // A message list drag pushes it aside once.
  pf::core::NotificationCenter::defaultCenter().post(kTimelineBeginDraggingNotification);
  advance(1);
  EXPECT_TRUE(c->isMoveToMid());
  // Pushed aside, 220 of the panel's 334 stay visible. The second drag notification below must
  // leave it there, not push it further or close it.
  EXPECT_EQ(c->frame().origin.x, 768 - 220);
  pf::core::NotificationCenter::defaultCenter().post(kTimelineBeginDraggingNotification);
  advance(1);
  EXPECT_EQ(c->frame().origin.x, 768 - 220);
  // A leftward swipe brings it back; rightward pushes it aside, then closes.
  swipe(c, -150);
  EXPECT_FALSE(c->isMoveToMid());
  EXPECT_EQ(c->frame().origin.x, 434);
  swipe(c, 150);
  EXPECT_TRUE(c->isMoveToMid());
  EXPECT_EQ(c->frame().origin.x, 548);
  swipe(c, 150);
  // The host has let go of the container, but the test's own pointer keeps it alive, so its last
  // position just outside the window can still be read.
  EXPECT_FALSE(host()->container());
  EXPECT_FALSE(c->superview());
  EXPECT_EQ(c->frame().origin.x, 768);
}

TEST_F(OperationWebPanelTest, LandscapeSwipesAndRotation) {
  root(pf::ui::kOrientationPortrait);
  auto c = open(NROperationContainerView::kTallPanel, site_.url("/spring.html"));
  advance(1);
  pf::core::NotificationCenter::defaultCenter().post(kTimelineBeginDraggingNotification);
  advance(1);
  ASSERT_TRUE(c->isMoveToMid());
  // Turned to landscape it shows fully; back in portrait it is still aside.
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  advance(1);
  // Landscape leaves a gap of 10 at the right, 680 + 334 = 1014 of 1024, where portrait has none.
  // The height follows the lower window, and the page inside shrinks with it.
  EXPECT_EQ(c->frame(), Rect(1024 - 344, 10, 334, 728));
  EXPECT_EQ(c->olympicWeiGuanWebView()->webView()->frame(), Rect(7, 40, 320, 681));
  pf::core::NotificationCenter::defaultCenter().post(kTimelineBeginDraggingNotification);
  advance(1);
  EXPECT_EQ(c->frame().origin.x, 1024 - 344) << "never pushed aside in landscape";
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait);
  advance(1);
  // The aside state is remembered through the landscape phase, so the panel returns to x 548 and
  // not to its full position at 434.
  EXPECT_EQ(c->frame(), Rect(768 - 220, 10, 334, 984));
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  advance(1);
  // In landscape a leftward swipe does nothing and a rightward one closes.
  swipe(c, -150);
  EXPECT_EQ(c->frame().origin.x, 1024 - 344);
  EXPECT_TRUE(host()->container());
  // One rightward swipe is enough here, as landscape has no aside position to stop at; in portrait
  // the first swipe pushes aside and the second closes.
  swipe(c, 150);
  EXPECT_FALSE(host()->container());
}

TEST_F(OperationWebPanelTest, TipWidgetPagesAndOneContainerAtATime) {
  root(pf::ui::kOrientationPortrait);
  // The part before ";;" is the landscape page and the part after it the portrait page, as the two
  // address checks below show.
  auto tip = open(NROperationContainerView::kTipWidget, site_.url("/wide.html") + ";;" + site_.url("/tall.html"));
  advance(1);
  // The widget is 194 wide and keeps 10 from the right edge: 564 + 194 = 758 of 768.
  EXPECT_EQ(tip->frame(), Rect(768 - 204, 754, 194, 114));
  auto w = tip->olympicTipWebView();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->urlLandscape(), site_.url("/wide.html"));
  EXPECT_EQ(w->urlPortrait(), site_.url("/tall.html"));
  // Both pages load at once although one of them is hidden; this is why turning the device later
  // needs no request.
  ASSERT_TRUE(waitTitle(w->webViewPortrait(), "tall"));
  ASSERT_TRUE(waitTitle(w->webViewLandscape(), "wide"));
  EXPECT_FALSE(w->webViewPortrait()->isHidden());
  EXPECT_TRUE(w->webViewLandscape()->isHidden());
  // The 36 wide close button sits in the top right corner: 194 - 36 = 158 here, and 334 - 36 = 298
  // after the turn to landscape.
  EXPECT_EQ(w->closeButton()->frame(), Rect(158, 0, 36, 36));
  EXPECT_EQ(w->currentUrlPortrait(), site_.url("/tall.html"));
  // Turning swaps the page shown without loading again.
  const std::size_t loads = site_.requestCount();
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  advance(1);
  EXPECT_EQ(tip->frame(), Rect(1024 - 344, 498, 334, 114));
  EXPECT_TRUE(w->webViewPortrait()->isHidden());
  EXPECT_FALSE(w->webViewLandscape()->isHidden());
  EXPECT_EQ(w->closeButton()->frame(), Rect(298, 0, 36, 36));
  EXPECT_EQ(site_.requestCount(), loads);
  // The tip widget is never pushed aside.
  pf::core::NotificationCenter::defaultCenter().post(kTimelineBeginDraggingNotification);
  advance(1);
  EXPECT_FALSE(tip->isMoveToMid());

  // Another type replaces it at once; the same type again closes.
  auto tall = open(NROperationContainerView::kTallPanel, site_.url("/spring.html"));
  EXPECT_NE(tall, tip);
  // Checked without advance(): a container of another type is removed immediately, not slid out.
  EXPECT_FALSE(tip->superview());
  advance(1);
  // The closing container is still the host's until its slide ends, so this call returns the old
  // pointer; the host is empty after the next advance().
  EXPECT_EQ(open(NROperationContainerView::kTallPanel, site_.url("/other.html")), tall);
  advance(1);
  EXPECT_FALSE(host()->container());
  EXPECT_FALSE(tall->superview());

  // Without ";;" both pages are the whole address.
  auto single = open(NROperationContainerView::kTipWidget, site_.url("/one.html"));
  EXPECT_EQ(single->olympicTipWebView()->urlLandscape(), site_.url("/one.html"));
  EXPECT_EQ(single->olympicTipWebView()->urlPortrait(), site_.url("/one.html"));
  // Its close button slides it out.
  single->olympicTipWebView()->closeButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  advance(1);
  EXPECT_FALSE(host()->container());
}

TEST_F(OperationWebPanelTest, AnInAppWebViewLinkOpensTheContainerOnTheRootPage) {
  startRoot(pf::ui::kOrientationLandscapeLeft);  // the router is not told of the root page
  auto router = NRPushBannerInsideJumpViewController::sharedInstance();
  // webviewtype picks the container, 2 for the tip widget and 1 for the tall panel. The container
  // is there as soon as the call returns, so no pumping is needed before it is checked.
  router->distributionToInsideJumpWithUrl("CorvanePelto://webview?webviewtype=2&pagename=tip&url=" +
                                          site_.url("/wide.html"));
  auto c = host()->container();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->superview(), major_->view());
  EXPECT_EQ(c->currentContentType(), NROperationContainerView::kTipWidget);
  // An address without "sid=" opens as it stands, without the page name.
  EXPECT_EQ(c->olympicTipWebView()->urlLandscape(), site_.url("/wide.html"));
  advance(1);
  router->distributionToInsideJumpWithUrl("CorvanePelto://webview?webviewtype=1&pagename=p&url=" +
                                          site_.url("/spring.html"));
  ASSERT_TRUE(host()->container());
  EXPECT_EQ(host()->container()->currentContentType(), NROperationContainerView::kTallPanel);
  // The second link asks for another type, so the tip widget gives way to the tall panel as it
  // does when the host is called directly.
  EXPECT_FALSE(c->superview());
}

TEST_F(OperationWebPanelTest, OnlyWebSchemesLoad) {
  // Capitals in the scheme are accepted. "httpx" shows that a mere prefix match on "http" is not
  // enough, and an address without a scheme is refused.
  const struct {
    const char* url;
    bool loads;
  } cases[] = {{"http://promo.example/a", true},   {"HTTPS://promo.example/a", true}, {"Http://x/", true},
               {"ftp://promo.example/a", false},   {"javascript:alert(1)", false},     {"mailto:a@b.c", false},
               {"file:///etc/passwd", false},      {"httpx://promo.example", false},   {"promo.example/a", false}};
  auto panel = NROlympicWeiGuanView::initWithFrame(Rect(0, 0, 334, 900), "about:blank");
  // The panel is asked directly for its decision, so nothing is fetched from the addresses in the
  // table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(panel->shouldStartLoadWithRequest(*panel->webView(), pf::net::URLRequest(c.url),
                                                pf::web::WebViewNavigationType::LinkClicked),
              c.loads);
  }
  // A refused link tapped in a page leaves the page as it is.
  root(pf::ui::kOrientationPortrait);
  auto c = open(NROperationContainerView::kTallPanel, site_.url("/spring.html"));
  auto web = c->olympicWeiGuanWebView()->webView();
  ASSERT_TRUE(waitTitle(web, "spring"));
  web->loadRequest(pf::net::URLRequest("ftp://promo.example/file"));
  // A refused load gives no event to wait for, so the loop runs for a fixed time in which a
  // wrongly started load could show itself.
  pumpFor(50);
  EXPECT_EQ(web->title(), "spring");
  EXPECT_EQ(web->request()->url(), site_.url("/spring.html"));
}

TEST_F(OperationWebPanelTest, FailureLabelBackForwardAndRefresh) {
  root(pf::ui::kOrientationPortrait);
  // Set before open(), because opening the container starts the load.
  broken_ = true;
  auto c = open(NROperationContainerView::kTallPanel, site_.url("/broken.html"));
  auto panel = c->olympicWeiGuanWebView();
  auto web = panel->webView();
  // A 500 answer counts as a failed load: the label appears and, as checked below, the panel
  // reports no current address.
  ASSERT_TRUE(pumpUntil([&] { return !panel->loadFaildTip()->isHidden(); }));
  EXPECT_EQ(panel->loadFaildTip()->text(), text("olympic_webview_load_fail_tip"));
  EXPECT_EQ(panel->currentUrl(), "");
  // Refresh with nothing loaded asks for the page it was opened with.
  broken_ = false;
  panel->refreshButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(waitTitle(web, "broken"));
  EXPECT_TRUE(panel->loadFaildTip()->isHidden());
  EXPECT_EQ(panel->currentUrl(), site_.url("/broken.html"));

  // Back and forward through the history.
  web->loadRequest(pf::net::URLRequest(site_.url("/next.html")));
  ASSERT_TRUE(waitTitle(web, "next"));
  EXPECT_EQ(panel->currentUrl(), site_.url("/next.html"));
  panel->goBackButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(waitTitle(web, "broken"));
  panel->goForwardButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(waitTitle(web, "next"));
  // The history now ends at /next.html, so the forward button pressed next has nowhere to go and
  // must leave the page alone.
  EXPECT_FALSE(web->canGoForward());
  panel->goForwardButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  pumpFor(30);
  EXPECT_EQ(web->title(), "next");
  // Refresh reloads the page shown.
  const std::size_t before = site_.requestCount();
  panel->refreshButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  // The title is the same before and after a reload, so waitTitle() could pass before the reload
  // begins. A higher request count proves that the server was asked again.
  ASSERT_TRUE(pumpUntil([&] { return site_.requestCount() > before && !web->isLoading(); }));
  // Once a page has loaded, refresh asks for the one shown, not for /broken.html, with which the
  // panel was opened.
  EXPECT_EQ(site_.requests().back().path(), "/next.html");
}

TEST_F(OperationWebPanelTest, PicturesInBothOrientations) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    const std::string suffix = orientation == pf::ui::kOrientationPortrait ? "_portrait.png" : "_landscape.png";
    SCOPED_TRACE(suffix);
    root(orientation);
    auto c = open(NROperationContainerView::kTallPanel, site_.url("/spring.html"));
    // The picture is taken after the page has loaded and the slide is over, so it shows neither an
    // empty panel nor one halfway in.
    ASSERT_TRUE(waitTitle(c->olympicWeiGuanWebView()->webView(), "spring"));
    advance(1);
    writeWindow("operation_panel" + suffix);
    // Clears the tall panel before the tip widget opens; the reset at the end of the loop does the
    // same for the next orientation.
    host()->reset();
    auto tip = open(NROperationContainerView::kTipWidget, site_.url("/wide.html") + ";;" + site_.url("/tall.html"));
    ASSERT_TRUE(waitTitle(tip->olympicTipWebView()->webViewPortrait(), "tall"));
    ASSERT_TRUE(waitTitle(tip->olympicTipWebView()->webViewLandscape(), "wide"));
    advance(1);
    writeWindow("operation_tip" + suffix);
    host()->reset();
  }
}

}  // namespace
}  // namespace discovery_ui_test
