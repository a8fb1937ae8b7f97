// The in-app web panel opened by the root page: a loopback page with its
// style sheet and picture, link taps, back and forward, the gauge, reload,
// the three sizes with swipes and rotation, refused schemes, failures and
// the "more" menu; pictures of the panel in both orientations.
#include <gtest/gtest.h>

#include <atomic>

#include "LoginUiTestSupport.h"
#include "app_shell/NRCombineButton.h"
#include "app_shell/NRGaugeView.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRPlaceholderViewController.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/NRShellHooks.h"
#include "app_shell_ui/NRiPadWebView.h"
#include "app_shell_ui/YLToolbar.h"
#include "http_server.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/net/URLRequest.h"
#include "pf/ui/Label.h"
#include "pf/ui/Pasteboard.h"
#include "pf/web/WebView.h"

namespace {

using login_ui_test::LoginUiFixture;
using pf::gfx::Rect;

// Encodes a single-colour picture in memory, so the picture route can serve real PNG bytes without
// a file on disk. The string is built from the iterator range, which keeps the zero bytes a PNG
// contains; building it from a C string would stop at the first of them.
std::string pngOfInWebPanelTest(int w, int h, pf::gfx::Color color) {
  auto png = pf::gfx::encodePNG(*pf::gfx::Image::filled(w, h, color)).value();
  return std::string(png.begin(), png.end());
}

// Runs the real root page and panel against a small site on loopback. A test calls openRoot, asks
// major_ for a panel and picks it up through panel(). What the panel hands to the system opener or
// to the editor is recorded in opened_ and editorTexts_ instead of leaving the test.
class WebPanelTest : public LoginUiFixture {
 protected:
  void SetUp() override {
    LoginUiFixture::SetUp();
    // The factory and hooks are reset before the registrations below; resetting them afterwards
    // would drop the panel and the editor this test relies on.
    NRPageFactory::reset();
    NRShellHooks::reset();
    NRiPadWebView::registerWithPageFactory();
    // Stands in for the editor: it notes the text it was asked to open with, an absent text
    // counting as an empty one, and returns a placeholder so the root page still has a controller
    // to present.
    NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::Editor), [this](const NRScreenRequest& r) {
      editorTexts_.push_back(r.text.value_or(""));
      return std::make_shared<NRPlaceholderViewController>(r);
    });
    site_.setHandler([this](const nrtest::HttpRequestRecord& r) {
      const std::string path = r.path();
      if (path == "/style.css")
        return nrtest::HttpReply::ok("body{background:#f4efe2;font-size:40px;margin:0}"
                                     "h1{color:#9c2f1e;border-bottom:8px solid #9c2f1e}"
                                     "a.next{display:block;height:300px;background:#2f6f9c;color:#fff}")
            .header("Content-Type", "text/css");
      if (path == "/tile.png")
        return nrtest::HttpReply::ok(pngOfInWebPanelTest(300, 150, pf::gfx::Color::rgba(0.2, 0.6, 0.3))).header("Content-Type",
                                                                                                 "image/png");
      if (path == "/one.html")
        return nrtest::HttpReply::ok(
                   "<html><head><title>Page one</title><link rel=\"stylesheet\" href=\"/style.css\"></head><body>"
                   "<a class=\"next\" href=\"/two.html\">Next page</a><h1>Travel notes</h1>"
                   "<img src=\"/tile.png\" width=\"300\" height=\"150\"><p>A page served on loopback.</p>"
                   "<a href=\"tel:12345\">Call</a></body></html>")
            .header("Content-Type", "text/html; charset=utf-8");
      // The flag is read on each request, so a test can make the same address fail first and
      // succeed on a later load.
      if (path == "/flaky.html") {
        if (flakyFails_) return nrtest::HttpReply::withStatus(503, "busy");
        return nrtest::HttpReply::ok("<html><head><title>Back again</title></head><body><h1>Here</h1></body></html>")
            .header("Content-Type", "text/html; charset=utf-8");
      }
      if (path == "/untitled.html")
        return nrtest::HttpReply::ok("<html><head></head><body><h1>No title</h1></body></html>")
            .header("Content-Type", "text/html; charset=utf-8");
      if (path == "/blank-title.html")
        return nrtest::HttpReply::ok("<html><head><title> \n </title></head><body><h1>Blank</h1></body></html>")
            .header("Content-Type", "text/html; charset=utf-8");
      if (path == "/spaced-title.html")
        return nrtest::HttpReply::ok(
                   "<html><head><title>\n  Spring\n   trip  </title></head><body><h1>Spaced</h1></body></html>")
            .header("Content-Type", "text/html; charset=utf-8");
      if (path == "/two.html")
        return nrtest::HttpReply::ok("<html><head><title>Page two</title></head><body><h1>Second</h1></body></html>")
            .header("Content-Type", "text/html; charset=utf-8");
      // Paths not listed above end here. The failure test uses this by asking for /missing.html.
      return nrtest::HttpReply::withStatus(404, "missing");
    });
    pf::ui::Application::sharedApplication().setURLOpener([this](const std::string& url) {
      opened_.push_back(url);
      return 0;
    });
  }
  void TearDown() override {
    // This comes first because the observer added by the rotation test refers to a local counter
    // of the test body, which no longer exists here. A notification posted by the steps below
    // would otherwise write to it.
    pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    advance(5);
    // The pointer is already null after the test that releases its root page at the end of each
    // pass.
    if (major_) major_->releaseMembers();
    major_.reset();
    NRPageFactory::reset();
    LoginUiFixture::TearDown();
  }
  // Orientation 1 gives the portrait area of 768 by 1004 points and 3 the landscape one of 1024 by
  // 748, as the expected frames show. The root page is put on screen by start before its members
  // are initialised.
  void openRoot(int orientation) {
    major_ = NRBaseUIViewController::create<NRMajorViewController>();
    start(orientation, major_);
    major_->initMembers();
    settle();
  }
  // Asks the root page afresh on each call, so the result is null once the panel has been closed
  // or when the web view is of another type. A pointer kept by a test still holds the old panel,
  // which lets it check that the panel left its superview.
  std::shared_ptr<NRiPadWebView> panel() const { return std::dynamic_pointer_cast<NRiPadWebView>(major_->webView()); }
  // Looks the panel up again on each pass and needs both conditions: the title must match and
  // loading must be over. It returns false if that does not happen in time, so callers wrap it in
  // ASSERT_TRUE.
  bool waitForTitle(const std::string& title) {
    return pumpUntil([&] {
      auto p = panel();
      return p && !p->webView()->isLoading() && p->webView()->title() == title;
    });
  }
  // The point is in the view's own coordinates and is converted to window coordinates before the
  // touch, so a test need not know where the panel currently stands.
  void tapIn(const std::shared_ptr<pf::ui::View>& view, pf::gfx::Point p) {
    touches_->tap(view->convertPointToView(p, nullptr));
    settle();
  }
  // Drags a finger from (40, 500) in the panel by dx, in two moves: with dx = 200 it passes x =
  // 140 and ends at 240. The start is converted once, before the panel can move. The last advance
  // lets the panel's own move finish, so callers may check frames at once. The ASSERT inside only
  // leaves this helper, not the calling test.
  void swipe(double dx) {
    auto p = panel();
    ASSERT_TRUE(p) << "the panel is gone";
    const auto from = p->convertPointToView({40, 500}, nullptr);
    const int id = touches_->down(from);
    advance(0.05);
    touches_->move(id, {from.x + dx / 2, from.y});
    advance(0.05);
    touches_->move(id, {from.x + dx, from.y});
    touches_->up(id);
    settle();
    advance(NRiPadWebView::kMoveDuration);
  }

  nrtest::HttpServer site_;
  std::shared_ptr<NRMajorViewController> major_;
  std::vector<std::string> opened_;
  std::vector<std::string> editorTexts_;
  // Set by the test and read in the site's handler; atomic so the two need not share a thread.
  std::atomic<bool> flakyFails_{false};
};

TEST_F(WebPanelTest, ALoopbackPageWithItsStyleAndPictureLinksBackAndForward) {
  openRoot(1);
  major_->showWebViewController(site_.url("/one.html"));
  auto p = panel();
  ASSERT_TRUE(p) << "the root page opens the full panel";
  EXPECT_EQ(site_.requestCount(), 0u);  // the page loads once the panel is in place
  advance(NRiPadWebView::kMoveDuration);
  // The panel sits flush with the right edge: 168 + 600 = 768. Below the 44-point toolbar the web
  // view gets 1004 - 44 = 960 points.
  EXPECT_EQ(p->frame(), Rect(168, 0, 600, 1004));
  EXPECT_EQ(p->toolBar()->frame(), Rect(0, 0, 600, 44));
  EXPECT_EQ(p->webView()->frame(), Rect(0, 44, 600, 960));
  ASSERT_TRUE(waitForTitle("Page one"));
  EXPECT_EQ(p->currentUrl(), site_.url("/one.html"));
  EXPECT_EQ(p->gaugeView()->titleLabel()->text(), "Page one");
  EXPECT_FALSE(p->backButton()->isEnabled());
  EXPECT_FALSE(p->forwardButton()->isEnabled());
  // The sheet and the picture were fetched.
  std::vector<std::string> paths;
  // Only the presence of the paths is checked, since the order in which the sheet and the picture
  // are requested is not part of the test.
  for (const auto& r : site_.requests()) paths.push_back(r.path());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/style.css"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "/tile.png"), paths.end());
  writeWindow("web_panel_portrait.png");

  // The point falls on the "Next page" link, which the style sheet makes a block 300 high at the
  // top of a body without margin. Moving the link below the heading would make this tap miss.
  tapIn(p->webView(), {100, 40});
  ASSERT_TRUE(waitForTitle("Page two"));
  EXPECT_EQ(p->currentUrl(), site_.url("/two.html"));
  EXPECT_TRUE(p->backButton()->isEnabled());
  EXPECT_FALSE(p->forwardButton()->isEnabled());

  tapIn(p->backButton(), {22, 20});
  ASSERT_TRUE(waitForTitle("Page one"));
  EXPECT_FALSE(p->backButton()->isEnabled());
  EXPECT_TRUE(p->forwardButton()->isEnabled());
  tapIn(p->forwardButton(), {22, 20});
  ASSERT_TRUE(waitForTitle("Page two"));

  // The count is taken before the tap because the web view is idle at that moment: waiting for
  // isLoading to be false alone could succeed before the reload had begun. Page two has no sheet
  // or picture, so the last request recorded is the page itself.
  const auto before = site_.requestCount();
  tapIn(p->reloadButton(), {22, 20});
  ASSERT_TRUE(pumpUntil([&] { return site_.requestCount() > before && !p->webView()->isLoading(); }));
  EXPECT_EQ(site_.requests().back().path(), "/two.html");
}

TEST_F(WebPanelTest, SizesSwipesAndRotation) {
  openRoot(1);
  int moveAside = 0;
  // Registered under the fixture's address, the same key TearDown uses to remove it.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kiPadDavevuzCloseRightViewWhenSwitchHalfPortraitNotification,
      [&](const pf::core::Notification&) { ++moveAside; });
  major_->showWebViewController(site_.url("/one.html"));
  auto p = panel();
  advance(NRiPadWebView::kMoveDuration);
  ASSERT_TRUE(waitForTitle("Page one"));

  // Right swipe: half mode, 223 points left on screen, the right panel asked aside.
  swipe(200);
  EXPECT_TRUE(p->isAlignWithDetailPage());
  EXPECT_EQ(p->frame(), Rect(545, 0, 600, 1004));
  EXPECT_EQ(moveAside, 1);
  // Left swipe: back to three-quarter.
  swipe(-200);
  EXPECT_FALSE(p->isAlignWithDetailPage());
  EXPECT_EQ(p->frame(), Rect(168, 0, 600, 1004));

  // A link tapped in half mode brings the panel back while the page loads.
  swipe(200);
  ASSERT_TRUE(p->isAlignWithDetailPage());
  // In half mode the panel starts at x = 545, so this point lies at 645 on screen, still within
  // the 768 visible points.
  tapIn(p->webView(), {100, 40});
  advance(NRiPadWebView::kMoveDuration);
  EXPECT_FALSE(p->isAlignWithDetailPage());
  EXPECT_EQ(p->frame().origin.x, 168);
  ASSERT_TRUE(waitForTitle("Page two"));

  // The size switch: full screen and back.
  tapIn(p->sizeSwitchButton(), {22, 20});
  EXPECT_TRUE(p->isFullScreen());
  EXPECT_EQ(p->frame(), Rect(0, 0, 768, 1004));
  // The gauge takes what is left of the panel's width: 768 - 424 = 344 points.
  EXPECT_EQ(p->gaugeWidth(), 768 - 424);
  // Full screen ignores swipes.
  swipe(200);
  EXPECT_EQ(p->frame(), Rect(0, 0, 768, 1004));
  // Rotation keeps the mode.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(3);
  // The test asks for the new layout itself. The full-screen panel takes the whole landscape area,
  // and the web view keeps 748 - 44 = 704 points of height.
  p->layoutSubviewsToOrientation(3);
  EXPECT_EQ(p->frame(), Rect(0, 0, 1024, 748));
  EXPECT_EQ(p->webView()->frame(), Rect(0, 44, 1024, 704));
  tapIn(p->sizeSwitchButton(), {22, 20});
  // Leaving full screen in landscape keeps the 168-point left margin, so the width is 1024 - 168 =
  // 856.
  EXPECT_EQ(p->frame().origin.x, 168);
  EXPECT_EQ(p->frame().size.width, 856);
  window_->setFrame(pf::ui::Application::screenBounds(3));
  writeWindow("web_panel_landscape.png");
  p->layoutSubviewsToOrientation(1);
  pf::ui::Application::sharedApplication().setStatusBarOrientation(1);
  EXPECT_EQ(p->frame(), Rect(168, 0, 600, 1004));

  // Half mode, then a right swipe closes the panel.
  p->switchThreeQuarterToHalfScreen(false);
  // Checked without advancing the clock: with false the panel is in its half position as soon as
  // the call returns.
  EXPECT_EQ(p->frame().origin.x, 545);
  // The finger starts at 545 + 40 = 585 and ends at 735, so the whole drag stays on the 768-point
  // screen.
  swipe(150);
  advance(1);
  // The root page has let go of the panel, while p still keeps it alive for the superview check.
  EXPECT_FALSE(major_->webView());
  EXPECT_FALSE(p->superview());
}

// The panel is created directly and its start callback called by hand, so the state between the
// start of a load and the first title can be checked without racing the site.
TEST_F(WebPanelTest, TheGaugeShowsTheLoadingTextUntilThereIsATitle) {
  openRoot(1);
  auto p = NRiPadWebView::initWithUrl(site_.url("/one.html"), Rect());
  p->webViewDidStartLoad(*p->webView());
  EXPECT_EQ(p->gaugeView()->titleLabel()->text(), localized("webview_page_loading"));
  EXPECT_TRUE(p->gaugeView()->activityView()->isAnimating());
}

TEST_F(WebPanelTest, AFrozenFullScreenPanelHasNoSwitchNorSwipes) {
  openRoot(3);
  major_->showWebViewInFullScreen(site_.url("/one.html"));
  auto p = panel();
  ASSERT_TRUE(p);
  advance(NRiPadWebView::kMoveDuration);
  EXPECT_TRUE(p->isSizeFreezed());
  EXPECT_FALSE(p->sizeSwitchButton());
  EXPECT_EQ(p->frame(), Rect(0, 0, 1024, 748));
  // The frozen panel gives up 364 points beside the gauge, 60 fewer than the panel with a size
  // switch, leaving 660.
  EXPECT_EQ(p->gaugeWidth(), 1024 - 364);
  // No recogniser is attached at all, so a swipe has nothing to reach.
  EXPECT_TRUE(p->gestureRecognizers().empty());
}

TEST_F(WebPanelTest, OtherSchemesAreRefusedAndFailuresShowTips) {
  openRoot(1);
  major_->showWebViewController(site_.url("/one.html"));
  auto p = panel();
  advance(NRiPadWebView::kMoveDuration);
  ASSERT_TRUE(waitForTitle("Page one"));
  // A telephone link is not loaded; the system opener takes web addresses only.
  EXPECT_FALSE(p->shouldStartLoadWithRequest(*p->webView(), pf::net::URLRequest("tel:12345"),
                                             pf::web::WebViewNavigationType::LinkClicked));
  EXPECT_FALSE(p->shouldStartLoadWithRequest(*p->webView(), pf::net::URLRequest("file:///etc/passwd"),
                                             pf::web::WebViewNavigationType::LinkClicked));
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(p->currentUrl(), site_.url("/one.html"));

  // The 404 arrives after a page has already been shown. That case is reported by the gauge and
  // the tip alone, and currentUrl stays at the last page that loaded.
  p->webView()->loadRequest(pf::net::URLRequest(site_.url("/missing.html")));
  ASSERT_TRUE(pumpUntil([&] { return !p->webView()->isLoading(); }));
  settle();
  EXPECT_EQ(p->gaugeView()->titleLabel()->text(), localized("webview_page_loading_fail_error"));
  EXPECT_TRUE(NRTipsView::shareInstance()->isShown());
  EXPECT_EQ(NRTipsView::shareInstance()->labelInfo()->text(), localized("webview_page_load_fail"));
  EXPECT_EQ(p->currentUrl(), site_.url("/one.html"));
  // The page shown stays in view.
  EXPECT_TRUE(p->failureView()->isHidden());
}

TEST_F(WebPanelTest, AFirstPageThatFailsSaysWhatFailedAndOffersRetryAndClose) {
  // Both ways out of the failure view run in one test, each pass with a root page of its own.
  for (const bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "retry" : "close");
    openRoot(1);
    // Set before the panel opens, because the first request goes out as soon as the panel is in
    // place.
    flakyFails_ = true;
    major_->showWebViewController(site_.url("/flaky.html"));
    auto p = panel();
    ASSERT_TRUE(p);
    advance(NRiPadWebView::kMoveDuration);
    // A page that fails never gets its title, so the wait is on the failure view instead of
    // waitForTitle.
    ASSERT_TRUE(pumpUntil([&] { return !p->failureView()->isHidden(); }));
    // The page area says what failed, under the toolbar and the gauge.
    EXPECT_EQ(p->gaugeView()->titleLabel()->text(), localized("webview_page_loading_fail_error"));
    EXPECT_EQ(p->failureView()->frame(), p->webView()->frame());
    EXPECT_EQ(p->failureTitleLabel()->text(), localized("webview_page_load_fail"));
    EXPECT_EQ(p->failureAddressLabel()->text(), site_.url("/flaky.html"));
    // And why: the server's refusal with its status.
    EXPECT_EQ(p->failureReasonLabel()->text(), "服务器拒绝了请求（503）");
    EXPECT_FALSE(p->failureReasonLabel()->frame().intersects(p->failureRetryButton()->frame()));
    EXPECT_EQ(p->failureRetryButton()->currentTitle(), "重新加载");
    EXPECT_EQ(p->failureCloseButton()->currentTitle(), "关闭");
    if (retry) {
      writeWindow("web_panel_failed_portrait.png");
      // Turned: the view still covers the page area.
      window_->setFrame(pf::ui::Application::screenBounds(3));
      pf::ui::Application::sharedApplication().setStatusBarOrientation(3);
      p->layoutSubviewsToOrientation(3);
      EXPECT_EQ(p->failureView()->frame(), p->webView()->frame());
      writeWindow("web_panel_failed_landscape.png");
      pf::ui::Application::sharedApplication().setStatusBarOrientation(1);
      p->layoutSubviewsToOrientation(1);
      window_->setFrame(pf::ui::Application::screenBounds(1));
      // The site must recover before the tap, since the retry requests the same address again.
      flakyFails_ = false;
      tapIn(p->failureRetryButton(), {60, 20});
      // The failure view goes away on the tap itself, before the page has arrived; the second
      // check below makes sure the finished load does not bring it back.
      EXPECT_TRUE(p->failureView()->isHidden());
      ASSERT_TRUE(waitForTitle("Back again"));
      EXPECT_TRUE(p->failureView()->isHidden());
      EXPECT_EQ(p->currentUrl(), site_.url("/flaky.html"));
    } else {
      tapIn(p->failureCloseButton(), {60, 20});
      advance(1);
      EXPECT_FALSE(major_->webView());
      EXPECT_FALSE(p->superview());
    }
    // The root page is released here so that the next pass can open a new one, and time is
    // advanced so that little of this pass lingers into it.
    major_->releaseMembers();
    major_.reset();
    advance(5);
  }
}

// The scheme is read as an address gives it, whatever follows its ':'.
TEST_F(WebPanelTest, TheSchemeDecidesWhatThePanelLoads) {
  openRoot(1);
  major_->showWebViewController(site_.url("/one.html"));
  auto p = panel();
  advance(NRiPadWebView::kMoveDuration);
  ASSERT_TRUE(waitForTitle("Page one"));
  struct Case {
    const char* url;
    bool loaded;
  };
  const Case cases[] = {
      {"http:/x.example/a", true},   {"HTTP:x.example", true},          {"Https://x.example/", true},
      {" http://x.example/", true},  {"httpx://x.example/", false},     {"x-http://x.example/", false},
      {"http", false},               {"ftp://x.example/http://", false}, {"mailto:a@x.example", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(p->shouldStartLoadWithRequest(*p->webView(), pf::net::URLRequest(c.url),
                                            pf::web::WebViewNavigationType::LinkClicked),
              c.loaded)
        << c.url;
  // Of the others, what the system opens is handed to it.
  EXPECT_EQ(opened_, std::vector<std::string>{"mailto:a@x.example"});
}

TEST_F(WebPanelTest, TheMoreMenuOpensCopiesAndShares) {
  openRoot(1);
  major_->showWebViewController(site_.url("/one.html"));
  auto p = panel();
  // Before any page finished, the initial address is used.
  p->onMore();
  ASSERT_TRUE(p->moreActionSheet());
  // Button 0 hands the address to the system opener, 1 opens the editor with the shared text, and
  // 2 copies the address.
  ASSERT_TRUE(p->moreActionSheet()->pressButtonAtIndex(2));
  EXPECT_EQ(pf::ui::Pasteboard::generalPasteboard()->string(), site_.url("/one.html"));
  p->closeMoreActionSheet();
  advance(NRiPadWebView::kMoveDuration);
  ASSERT_TRUE(waitForTitle("Page one"));
  p->onMore();
  ASSERT_TRUE(p->moreActionSheet());
  p->onMore();  // a second press dismisses it
  EXPECT_FALSE(p->moreActionSheet());
  p->onMore();
  ASSERT_TRUE(p->moreActionSheet()->pressButtonAtIndex(0));
  // Pressing a button also clears the sheet, so the next onMore opens a new one instead of
  // dismissing the old.
  EXPECT_FALSE(p->moreActionSheet());
  p->onMore();
  ASSERT_TRUE(p->moreActionSheet()->pressButtonAtIndex(1));
  // Exactly one entry: copying and sharing must not go through the opener.
  EXPECT_EQ(opened_, std::vector<std::string>{site_.url("/one.html")});
  EXPECT_EQ(editorTexts_, std::vector<std::string>{"Page one " + site_.url("/one.html")});
  EXPECT_TRUE(major_->postViewController());
}

// The shared text starts with the page's title as it reads (no white space
// of the page's source around or inside it), or with the address when the
// page has no title: never with a space.
TEST_F(WebPanelTest, TheSharedTextIsTheTitleAsItReadsThenTheAddressOrTheAddressAlone) {
  struct Case {
    const char* path;
    std::string expected;  // before the address
  };
  // A title with text brings its own separating space, so "Spring trip " is followed by the
  // address. Missing and blank titles add nothing. The line breaks and runs of spaces in the
  // source of the third title shrink to single spaces.
  const Case cases[] = {{"/untitled.html", ""}, {"/blank-title.html", ""}, {"/spaced-title.html", "Spring trip "}};
  openRoot(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared on each pass, so the comparison below also proves that the editor was asked for
    // exactly once.
    editorTexts_.clear();
    major_->showWebViewController(site_.url(c.path));
    advance(NRiPadWebView::kMoveDuration);
    // Fetched anew on each pass, as showWebViewController has just been called for another
    // address. The wait that follows cannot use waitForTitle, because two of these pages have no
    // readable title.
    auto p = panel();
    ASSERT_TRUE(p);
    // The page has finished loading once the panel knows its address.
    ASSERT_TRUE(pumpUntil([&] { return !p->webView()->isLoading() && p->currentUrl(); }));
    p->onMore();
    ASSERT_TRUE(p->moreActionSheet());
    ASSERT_TRUE(p->moreActionSheet()->pressButtonAtIndex(1));
    EXPECT_EQ(editorTexts_, std::vector<std::string>{c.expected + site_.url(c.path)});
    // Drops the editor this pass opened, so the next page is shown from a root page without one.
    major_->setPostViewController(nullptr);
    advance(NRiPadWebView::kMoveDuration);
    settle();
  }
}

}  // namespace
