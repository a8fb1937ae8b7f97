// The album owner's summary: every text of the account is escaped into the
// page (markup in a summary shows as text and loads nothing), the page is
// collapsed to 102 points with a button when taller, and expands up to 390.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/AccountRecords.h"
#include "http_server.h"
#include "pf/core/Clock.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/Window.h"
#include "pf/web/WebView.h"
#include "pictures_ui/NRPhotoAlbumWebView.h"
#include "run_loop_wait.h"

namespace {

using pf::gfx::Rect;
using pf::gfx::Size;

// The load count lets load() tell a fresh report from one left by an earlier page, while the
// stored sizes hold only the latest report of each kind.
class SizeRecorder : public NRPhotoAlbumWebViewDelegate {
 public:
  void photoAlbumWebView(NRPhotoAlbumWebView&, Size size) override {
    loaded = size;
    ++loads;
  }
  void photoAlbumWebViewSizeWillChange(Size size, bool animated) override {
    changed = size;
    // A size change reported without animation fails whichever test is running, straight from the
    // callback.
    EXPECT_TRUE(animated);
  }
  Size loaded, changed;
  int loads = 0;
};

class AlbumSummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    // The virtual clock is in place before the window and the view are built. No test in this
    // fixture moves it forward.
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(pf::ui::kOrientationPortrait));
    window_->makeKeyAndVisible();
    view_ = NRPhotoAlbumWebView::create();
    // The page is 236 wide, and the button's expected right edge is counted from that width. The
    // starting height of 10 is lower than any expected result, so a height above 10 shows that
    // loading has resized the view.
    view_->setFrame(Rect(10, 100, 236, 10));
    view_->setDelegate(recorder_);
    window_->addSubview(view_);
  }
  void TearDown() override {
    view_.reset();
    window_.reset();
    pf::ui::Application::resetShared();
  }
  std::shared_ptr<NRDataAccount> account(const std::string& summary) {
    auto a = std::make_shared<NRDataAccount>();
    a->setAccountId(std::string("bob"));
    a->setGender(1);
    a->setAge(28);
    a->setProvince(std::string("浙江"));
    a->setSummary(summary);
    return a;
  }
  // The count is read before the layout call, so a report that arrives during that call is still
  // noticed. The result is false when spinUntil gives up, and callers assert on it because the
  // frames mean nothing until the page has reported its size.
  bool load(const NRDataAccount& a) {
    const int before = recorder_->loads;
    view_->layoutSummaryWebViewWithSimpleAccount(a);
    return nrtest::spinUntil([&] { return recorder_->loads == before + 1; });
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<NRPhotoAlbumWebView> view_;
  // Each test gets a new fixture and so a new recorder, with loads back at 0.
  std::shared_ptr<SizeRecorder> recorder_ = std::make_shared<SizeRecorder>();
};

TEST_F(AlbumSummaryTest, AccountTextsAreEscapedIntoThePage) {
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"a < b", "a &lt; b"},
      {"R&D", "R&amp;D"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it&#39;s"},
      {"</div></td></tr></table><b>x</b>", "&lt;/div&gt;&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;b&gt;x&lt;/b&gt;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NRPhotoAlbumWebView::escapeHTML(c.text), c.escaped);
    auto a = account(c.text);
    // The same text replaces the fixed province and also goes into the verification text, so
    // together with the summary it has to appear in three places.
    a->setProvince(std::string(c.text));
    a->setIsVIP(1);
    a->setVipSummary(std::string(c.text));
    const std::string html = NRPhotoAlbumWebView::summaryHTML(*a);
    // Province, summary and verification text: escaped, never raw.
    EXPECT_EQ(html.find(c.text), std::string::npos);
    std::size_t n = 0;
    // The search resumes one character after each hit and counts the escaped copies. A text
    // escaped twice would not match: "a &amp;lt; b" does not contain "a &lt; b".
    for (auto at = html.find(c.escaped); at != std::string::npos; at = html.find(c.escaped, at + 1)) ++n;
    EXPECT_EQ(n, 3u);
  }
  // The page's own markup stays markup.
  const std::string html = NRPhotoAlbumWebView::summaryHTML(*account("x"));
  // summaryHTML is given only the account and no view, so these widths do not follow a frame. The
  // text column is 15 narrower than the page: 236 - 15 = 221.
  EXPECT_NE(html.find("<div style=\"width: 221.000000; word-wrap: break-word\">"), std::string::npos);
  EXPECT_NE(html.find("content='width=236.000000, user-scalable=no'"), std::string::npos);
}

TEST_F(AlbumSummaryTest, MarkupInASummaryLoadsNothing) {
  nrtest::HttpServer server;
  server.setHandler([](const nrtest::HttpRequestRecord&) { return nrtest::HttpReply::ok("x"); });
  // The summary is a complete image tag that points at the test server, so if it reached the page
  // as markup it would cause a request that the server counts.
  auto a = account("<img src='" + server.url("/track.png") + "' width=50 height=50>");
  ASSERT_TRUE(load(*a));
  // The page may report its size before a picture request gets through, so the test waits a little
  // longer before it trusts a count of zero.
  nrtest::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AlbumSummaryTest, ATallSummaryCollapsesWithAButtonAndExpandsToItsLimit) {
  // Short: as tall as its text, no button, touches do nothing.
  ASSERT_TRUE(load(*account("喜欢拍照。")));
  const double shortHeight = view_->frame().size.height;
  EXPECT_GT(shortHeight, 10);
  EXPECT_LT(shortHeight, NRPhotoAlbumWebView::kCollapsedHeight);
  // Without a button nothing is added below the text, so the view and its web view have the same
  // height.
  EXPECT_EQ(view_->webView()->frame().size.height, shortHeight);
  EXPECT_FALSE(view_->showButton()->superview());
  EXPECT_FALSE(view_->isHasShow());
  EXPECT_EQ(recorder_->loaded, view_->frame().size);

  // Tall: 102 with the button below it.
  std::string tall;
  // Forty repeats make the text taller than 390 even when expanded, so the upper limit is really
  // reached. The check against kMaxHeight further down confirms it.
  for (int i = 0; i < 40; ++i) tall += "周末背着相机到处走走，拍山、拍水、拍街角的小猫。";
  ASSERT_TRUE(load(*account(tall)));
  EXPECT_EQ(view_->webView()->frame().size.height, NRPhotoAlbumWebView::kCollapsedHeight);
  ASSERT_TRUE(view_->showButton()->superview());
  // This copy of the collapsed button frame is the reference for both the expanded and the
  // collapsed-again positions.
  const Rect button = view_->showButton()->frame();
  // The button starts 4 points below the collapsed text: 102 + 4 = 106.
  EXPECT_EQ(button.origin.y, 106);
  EXPECT_EQ(button.maxX(), 236 - 10);
  EXPECT_EQ(view_->frame().size.height, button.maxY());
  EXPECT_FALSE(view_->isShow());

  // Expanded: the text's height, at most 390; the button moves down as much.
  view_->showButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  // The frames are read right after the tap, without moving the clock, so the view has to set its
  // final sizes at once even though the delegate hears of an animated change.
  EXPECT_TRUE(view_->isShow());
  const double full = std::min(view_->webView()->sizeThatFits(Size{0, 0}).height, NRPhotoAlbumWebView::kMaxHeight);
  EXPECT_EQ(full, NRPhotoAlbumWebView::kMaxHeight);
  EXPECT_EQ(view_->webView()->frame().size.height, full);
  // The growth is 390 - 102 = 288, so the button's top goes from 106 to 394 and the view grows by
  // the same 288.
  const double d = full - NRPhotoAlbumWebView::kCollapsedHeight;
  EXPECT_EQ(view_->showButton()->center().y, button.midY() + d);
  EXPECT_EQ(view_->frame().size.height, button.maxY() + d);
  EXPECT_EQ(recorder_->changed, view_->frame().size);
  // And back.
  view_->showButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_FALSE(view_->isShow());
  EXPECT_EQ(view_->webView()->frame().size.height, NRPhotoAlbumWebView::kCollapsedHeight);
  // Comparing with the first collapsed frame shows that opening and closing leaves no offset
  // behind.
  EXPECT_EQ(view_->frame().size.height, button.maxY());
}

}  // namespace
