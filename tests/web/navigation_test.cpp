// Link taps by injected touches, the history (back, forward, reload) and
// links to schemes the view does not load.

#include "WebTestSupport.h"

namespace webtest {
namespace {

using nrtest::HttpReply;

std::string type(WebViewNavigationType t) { return std::to_string(static_cast<int>(t)); }

// A page whose link fills the top 100 points of the view.
std::string pageWithLink(const std::string& title, const std::string& href) {
  // The address goes into a double-quoted attribute unescaped, so it must not contain a double
  // quote. With no margin, {50, 50} lands on the link and {50, 150} on the text.
  return "<html><head><title>" + title +
         "</title></head><body style='margin:0'><a href=\"" + href +
         "\" style='display:block;height:100px'>go</a><div style='height:100px'>text</div></body></html>";
}

class NavigationTest : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    // The pages form a chain: First links to Second by a relative address, Second to Third by an
    // absolute path, Third to a mail address. Matching uses the path without its query, so ?x=1
    // still finds Second.
    server_.setHandler([](const nrtest::HttpRequestRecord& r) {
      if (r.path() == "/a/first.html") return HttpReply::ok(pageWithLink("First", "../b/second.html?x=1#top"));
      if (r.path() == "/b/second.html") return HttpReply::ok(pageWithLink("Second", "/c/third.html"));
      if (r.path() == "/c/third.html") return HttpReply::ok(pageWithLink("Third", "mailto:someone@example.com"));
      return HttpReply::withStatus(404);
    });
  }
  void load(const std::string& path) {
    // Counting from the ends already recorded lets this be called with or without clearing the
    // recorder. A failed assertion leaves only this helper, and the calling test goes on.
    int before = recorder_->ended();
    web_->loadRequest(pf::net::URLRequest(server_.url(path)));
    ASSERT_TRUE(waitForEnds(before + 1));
  }
  // Needs a page from pageWithLink on show and a delegate that allows the load; a refused tap has
  // no end and would time out.
  void tapLinkAndWait() {
    int before = recorder_->ended();
    tap({50, 50});
    ASSERT_TRUE(waitForEnds(before + 1));
  }
};

TEST_F(NavigationTest, TappedLinkAsksTheDelegateThenLoadsTheResolvedAddress) {
  load("/a/first.html");
  recorder_->clear();
  tapLinkAndWait();
  // From /a/first.html, ../b/second.html climbs out of /a and gives /b/second.html. The delegate
  // sees the fragment too, while the server is sent only the path and query.
  const std::string next = server_.url("/b/second.html?x=1#top");
  EXPECT_EQ(recorder_->events,
            (std::vector<std::string>{"should " + type(WebViewNavigationType::LinkClicked) + " " + next, "start",
                                      "finish"}));
  EXPECT_EQ(web_->title(), "Second");
  EXPECT_EQ(server_.requests().back().target, "/b/second.html?x=1");
  EXPECT_TRUE(web_->canGoBack());
  EXPECT_FALSE(web_->canGoForward());
}

TEST_F(NavigationTest, TapOutsideLinksOrADragLoadsNothing) {
  load("/a/first.html");
  recorder_->clear();
  tap({50, 150});  // the text below the link
  pf::ui::TouchInjector touches(window_, clock_);
  // The drag starts and ends on the link, from y = 20 to y = 90, so only the movement tells it
  // from a tap.
  touches.drag(web_->convertPointToView({50, 20}, nullptr), web_->convertPointToView({50, 90}, nullptr));
  nrtest::spinFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(recorder_->events.empty());
  EXPECT_EQ(web_->title(), "First");
}

TEST_F(NavigationTest, LinkRefusedByTheDelegateLeavesThePage) {
  load("/a/first.html");
  recorder_->clear();
  recorder_->allow = false;
  tap({50, 50});
  nrtest::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(recorder_->events.size(), 1u);
  EXPECT_EQ(web_->title(), "First");
  EXPECT_FALSE(web_->isLoading());
}

TEST_F(NavigationTest, BackAndForwardMoveThroughTheHistory) {
  EXPECT_FALSE(web_->canGoBack());
  EXPECT_FALSE(web_->canGoForward());
  load("/a/first.html");
  tapLinkAndWait();
  tapLinkAndWait();
  EXPECT_EQ(web_->title(), "Third");

  // The counts passed to waitForEnds from here on are running totals since this clear, one more
  // for each load, until the recorder is cleared again before the reload.
  recorder_->clear();
  web_->goBack();
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(recorder_->events.front(),
            "should " + type(WebViewNavigationType::BackForward) + " " + server_.url("/b/second.html?x=1#top"));
  EXPECT_EQ(web_->title(), "Second");
  web_->goBack();
  ASSERT_TRUE(waitForEnds(2));
  EXPECT_EQ(web_->title(), "First");
  EXPECT_FALSE(web_->canGoBack());
  EXPECT_TRUE(web_->canGoForward());
  web_->goBack();  // nothing further back
  nrtest::spinFor(std::chrono::milliseconds(20));
  EXPECT_EQ(recorder_->ended(), 2);

  web_->goForward();
  ASSERT_TRUE(waitForEnds(3));
  EXPECT_EQ(web_->title(), "Second");
  EXPECT_TRUE(web_->canGoForward());

  // A new page drops the pages ahead.
  web_->loadHTMLString("<title>Fresh</title>", std::nullopt);
  ASSERT_TRUE(waitForEnds(4));
  EXPECT_FALSE(web_->canGoForward());
  // The history is now First, Second, Fresh, because Fresh took the place of Third; one step back
  // is therefore Second.
  web_->goBack();
  ASSERT_TRUE(waitForEnds(5));
  EXPECT_EQ(web_->title(), "Second");

  // Reload asks with its own type and stays in place.
  recorder_->clear();
  web_->reload();
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(recorder_->events.front(),
            "should " + type(WebViewNavigationType::Reload) + " " + server_.url("/b/second.html?x=1#top"));
  EXPECT_EQ(web_->title(), "Second");
  // First is still behind and Fresh still ahead, so reloading neither added an entry nor cut off
  // the pages in front.
  EXPECT_TRUE(web_->canGoBack());
  EXPECT_TRUE(web_->canGoForward());
}

TEST_F(NavigationTest, FailedLoadLeavesTheHistoryAlone) {
  load("/a/first.html");
  web_->loadRequest(pf::net::URLRequest(server_.url("/nowhere")));
  // The recorder was not cleared, so the first end is that of the page loaded above and the second
  // is the failure.
  ASSERT_TRUE(waitForEnds(2));
  EXPECT_EQ(web_->title(), "First");
  // Had the failed address been added to the history, First would now be a page to go back to.
  EXPECT_FALSE(web_->canGoBack());
  EXPECT_EQ(web_->request()->url(), server_.url("/a/first.html"));
}

TEST_F(NavigationTest, LinksToOtherSchemesGoToTheDelegateAndAreNeverLoaded) {
  struct Case {
    std::string href;
    std::string asked;  // the address the delegate sees
  };
  // The delegate sees the scheme in lower case, MyApp becoming myapp, with the rest of the address
  // as written.
  const std::vector<Case> cases = {
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"file:///etc/hostname", "file:///etc/hostname"},
      {"MyApp://page?url=x", "myapp://page?url=x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.href);
    web_->loadHTMLString(pageWithLink("Start", c.href), server_.url("/"));
    // Waits on the flag because the recorder still holds the events of the previous case, which
    // would satisfy a count of ends.
    ASSERT_TRUE(nrtest::spinUntil([&] { return !web_->isLoading(); }));
    // Taken once the page is in place, so the comparison at the end of the case covers both taps.
    std::size_t requests = server_.requestCount();

    // Refused by the delegate: nothing at all.
    recorder_->clear();
    recorder_->allow = false;
    tap({50, 50});
    nrtest::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"should " + type(WebViewNavigationType::LinkClicked) + " " + c.asked}));

    // Allowed: still not loaded, the load fails as unsupported.
    recorder_->clear();
    // Also needed by the next case, whose starting page would otherwise be refused.
    recorder_->allow = true;
    tap({50, 50});
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(recorder_->events.back(),
              std::string("fail ") + pf::net::kURLErrorDomain + " " + std::to_string(pf::net::kURLErrorUnsupportedURL));
    EXPECT_EQ(web_->title(), "Start");
    EXPECT_EQ(server_.requestCount(), requests);
  }
}

TEST_F(NavigationTest, ViewWithoutInteractionTakesNoTaps) {
  load("/a/first.html");
  web_->setUserInteractionEnabled(false);
  recorder_->clear();
  tap({50, 50});
  nrtest::spinFor(std::chrono::milliseconds(20));
  // Not even the question is asked, although the same tap follows the link in the tests above.
  EXPECT_TRUE(recorder_->events.empty());
}

}  // namespace
}  // namespace webtest
