// Delegate calls in order, failures (HTTP errors, refused connections, size
// limits, replies that are not pages), stopping and replacing loads,
// redirects, and pages from HTML strings with a base address.

#include <filesystem>
#include <fstream>

#include "WebTestSupport.h"

namespace webtest {
namespace {

using nrtest::HttpReply;
using pf::gfx::Color;

// The navigation type as it appears in the recorder's lines: the enum's number in decimal. Taking
// it from the enum keeps the expected strings right if the values are reordered.
std::string other() { return std::to_string(static_cast<int>(WebViewNavigationType::Other)); }
// Builds the expected line only for errors in the network domain; the table of failures below
// joins its own, since one of its cases ends in the web view's domain.
std::string netFail(int code) { return std::string("fail ") + pf::net::kURLErrorDomain + " " + std::to_string(code); }

class LoadingTest : public WebTest {};

TEST_F(LoadingTest, DelegateHearsShouldStartThenStartThenFinishInOrder) {
  // The queue is not keyed by path, so the replies must be put in the order the view asks: the
  // page first, then the picture it names.
  server_.enqueue(HttpReply::ok("<title>One</title><img src='a.png'>"));
  server_.enqueue(HttpReply::ok(pngOf(4, 4, Color::red())));
  const std::string url = server_.url("/one.html");
  std::vector<bool> loadingAtEvent;
  // One sample is taken inside each callback, so the entries line up with the events. A view that
  // reported its finish before clearing the flag would leave true in the last place.
  recorder_->onEvent = [&](WebView& w, const std::string&) { loadingAtEvent.push_back(w.isLoading()); };

  web_->loadRequest(pf::net::URLRequest(url));
  // Asked at once; the start comes on a later turn.
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"should " + other() + " " + url}));
  // The flag was still false inside the question and is true here, so it turns on after the
  // delegate agrees and before loadRequest returns, ahead of the start event.
  EXPECT_TRUE(web_->isLoading());
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"should " + other() + " " + url, "start", "finish"}));
  // Loading from the start until the finish, which comes after the picture.
  EXPECT_EQ(loadingAtEvent, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(server_.requestCount(), 2u);
  EXPECT_FALSE(web_->isLoading());
  ASSERT_TRUE(web_->request());
  EXPECT_EQ(web_->request()->url(), url);
  EXPECT_EQ(web_->title(), "One");
}

TEST_F(LoadingTest, RefusedByTheDelegateNothingHappens) {
  recorder_->allow = false;
  web_->loadRequest(pf::net::URLRequest(server_.url("/page")));
  // No end event will come to wait for, so the loop runs for a fixed time to let a wrong start or
  // request show itself.
  nrtest::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(recorder_->events.size(), 1u);
  EXPECT_FALSE(web_->isLoading());
  EXPECT_EQ(server_.requestCount(), 0u);
  EXPECT_FALSE(web_->request());
}

TEST_F(LoadingTest, FailuresEndInDidFail) {
  // A port that refuses: a listener that is closed again.
  std::string refused;
  {
    nrtest::HttpServer gone;
    refused = gone.url("/page");
  }
  struct Case {
    std::string name;
    // Called in the loop just before the load, not when the table is built, so a queued reply is
    // there for its own case alone.
    std::function<std::string()> prepare;  // returns the address to load
    std::string domain;
    int code;
  };
  // The oversized page is one byte over the limit. Its code comes from the web view but its domain
  // is the network's, which is why each case spells out both.
  std::vector<Case> cases = {
      {"not found", [&] { server_.enqueue(HttpReply::withStatus(404, "<title>Missing</title>")); return server_.url("/missing"); },
       pf::net::kURLErrorDomain, pf::net::kURLErrorBadServerResponse},
      {"server error", [&] { server_.enqueue(HttpReply::withStatus(500)); return server_.url("/broken"); },
       pf::net::kURLErrorDomain, pf::net::kURLErrorBadServerResponse},
      {"refused connection", [&] { return refused; }, pf::net::kURLErrorDomain, pf::net::kURLErrorCannotConnectToHost},
      {"not a page", [&] { server_.enqueue(HttpReply::ok("zip").header("Content-Type", "application/zip")); return server_.url("/a.zip"); },
       pf::web::kWebViewErrorDomain, pf::web::kWebViewErrorCannotShowMIMEType},
      {"too large", [&] { server_.enqueue(HttpReply::ok(std::string(WebView::kMaxPageBytes + 1, 'x'))); return server_.url("/big"); },
       pf::net::kURLErrorDomain, pf::web::kURLErrorDataLengthExceedsMaximum},
      {"other scheme", [&] { return std::string("ftp://127.0.0.1/file"); }, pf::net::kURLErrorDomain,
       pf::net::kURLErrorUnsupportedURL},
      {"local file", [&] { return std::string("file:///etc/hostname"); }, pf::net::kURLErrorDomain,
       pf::net::kURLErrorUnsupportedURL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The count that waitForEnds checks starts again here, so 1 means the end of this case. The
    // view itself is shared by the cases, and a page left by one would show in the next.
    recorder_->clear();
    web_->loadRequest(pf::net::URLRequest(c.prepare()));
    ASSERT_TRUE(waitForEnds(1));
    // Question, start and failure: even an address of an unsupported scheme is announced as
    // started before it fails. Asserted because the lines below index into the list.
    ASSERT_EQ(recorder_->events.size(), 3u);
    EXPECT_EQ(recorder_->events[1], "start");
    EXPECT_EQ(recorder_->events[2], "fail " + c.domain + " " + std::to_string(c.code));
    EXPECT_FALSE(web_->isLoading());
    // Nothing was shown: no page, no history.
    EXPECT_FALSE(web_->request());
    EXPECT_EQ(web_->title(), "");
  }
}

TEST_F(LoadingTest, StoppingAndReplacingEndTheLoadAsCancelled) {
  server_.enqueue(HttpReply::stalled());
  web_->loadRequest(pf::net::URLRequest(server_.url("/slow")));
  // Two events are the question and the start. Waiting for the held request as well makes sure
  // that the stop meets a load already waiting on the server.
  ASSERT_TRUE(nrtest::spinUntil([&] { return recorder_->events.size() == 2 && server_.heldCount() == 1; }));
  web_->stopLoading();
  // The flag drops at once, while the failure event may still be on its way, hence the wait that
  // follows.
  EXPECT_FALSE(web_->isLoading());
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(recorder_->events.back(), netFail(pf::net::kURLErrorCancelled));

  // A new load while one runs: the old one's cancel comes before the new start.
  recorder_->clear();
  server_.enqueue(HttpReply::stalled());
  web_->loadRequest(pf::net::URLRequest(server_.url("/slow2")));
  ASSERT_TRUE(nrtest::spinUntil([&] { return recorder_->events.size() == 2; }));
  server_.enqueue(HttpReply::ok("<title>Second</title>"));
  // Without a base address the delegate is asked about about:blank. The question comes while the
  // old load still runs, and only after the answer is that load cancelled.
  web_->loadHTMLString("<title>Text</title>", std::nullopt);
  ASSERT_TRUE(waitForEnds(2));
  EXPECT_EQ(recorder_->events,
            (std::vector<std::string>{"should " + other() + " " + server_.url("/slow2"), "start",
                                      "should " + other() + " about:blank", netFail(pf::net::kURLErrorCancelled),
                                      "start", "finish"}));
  EXPECT_EQ(web_->title(), "Text");
  server_.release();

  // Stopped before its start was announced: the delegate hears nothing more.
  recorder_->clear();
  web_->loadHTMLString("<title>Never</title>", std::nullopt);
  web_->stopLoading();
  nrtest::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(recorder_->events.size(), 1u);
  // The page shown by the previous step stays, so a load stopped this early does not touch the
  // view's content.
  EXPECT_EQ(web_->title(), "Text");
}

TEST_F(LoadingTest, RedirectedPageResolvesAgainstItsFinalAddress) {
  server_.setHandler([&](const nrtest::HttpRequestRecord& r) {
    if (r.path() == "/go") return HttpReply::redirect(302, "/deep/page.html");
    if (r.path() == "/deep/page.html") return HttpReply::ok("<img src='pic.png'>");
    // The picture's name is relative, so the path shows which base was used: against /go it would
    // be /pic.png, against the final address it is /deep/pic.png.
    if (r.path() == "/deep/pic.png") return HttpReply::ok(pngOf(2, 2, Color::red()));
    return HttpReply::withStatus(404);
  });
  web_->loadRequest(pf::net::URLRequest(server_.url("/go")));
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(recorder_->events.back(), "finish");
  // The finish alone proves little, since a picture that is not found does not fail a page; the
  // path asked for last does.
  EXPECT_EQ(server_.requests().back().path(), "/deep/pic.png");
  EXPECT_EQ(web_->request()->url(), server_.url("/deep/page.html"));
}

TEST_F(LoadingTest, RedirectToAnotherSchemeIsNotFollowed) {
  server_.enqueue(HttpReply::redirect(302, "file:///etc/hostname"));
  web_->loadRequest(pf::net::URLRequest(server_.url("/go")));
  ASSERT_TRUE(waitForEnds(1));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test;
  // domain and code are left open.
  EXPECT_EQ(recorder_->events.back().rfind("fail ", 0), 0u);
  EXPECT_FALSE(web_->request());
}

TEST_F(LoadingTest, HtmlStringResolvesRelativePictureAgainstItsBaseAddress) {
  server_.setHandler([](const nrtest::HttpRequestRecord& r) {
    if (r.path() == "/assets/badge.png") return HttpReply::ok(pngOf(20, 20, Color::red()));
    return HttpReply::withStatus(404);
  });
  // The slash at the end of the base matters: badge.png then resolves to /assets/badge.png,
  // whereas a base of /assets would give /badge.png and a 404.
  web_->loadHTMLString("<body style='margin:0'><img src='badge.png' width=20 height=20></body>",
                       server_.url("/assets/"));
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(recorder_->events,
            (std::vector<std::string>{"should " + other() + " " + server_.url("/assets/"), "start", "finish"}));
  // Only the picture goes over the network; the base address is never fetched as a page. Asserted
  // because the next line reads the first entry.
  ASSERT_EQ(server_.requestCount(), 1u);
  EXPECT_EQ(server_.requests()[0].path(), "/assets/badge.png");
  auto picture = render();
  EXPECT_TRUE(near(picture->pixelColor(10, 10), Color::red()));
  EXPECT_TRUE(near(picture->pixelColor(30, 10), Color::white()));
  EXPECT_EQ(web_->request()->url(), server_.url("/assets/"));
}

TEST_F(LoadingTest, LocalPageReadsPicturesFromItsFolderOnly) {
  namespace fs = std::filesystem;
  fs::path root = fs::absolute("local_page");
  fs::create_directories(root / "bundle" / "icons");
  auto write = [](const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; };
  write(root / "bundle" / "icons" / "in.png", pngOf(20, 20, Color::red()));
  write(root / "outside.png", pngOf(20, 20, Color::rgb255(0, 255, 0)));
  // File addresses need an absolute path, and the closing slash makes bundle itself the folder
  // that names are resolved against.
  std::string base = "file://" + (root / "bundle").string() + "/";
  // Four pictures 20 points wide stand side by side, so x = 10, 30, 50 and 70 are their middles.
  // The second climbs out of the folder openly. The third does it with one step written as %2e%2e:
  // icons/../../outside.png is again the green file beside bundle.
  web_->loadHTMLString(
      "<body style='margin:0'><img src='icons/in.png' width=20 height=20>"
      "<img src='../outside.png' width=20 height=20><img src='icons/%2e%2e/../outside.png' width=20 height=20>"
      "<img src='file:///etc/hostname' width=20 height=20></body>",
      base);
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(recorder_->events.back(), "finish");
  auto picture = render();
  EXPECT_TRUE(near(picture->pixelColor(10, 10), Color::red()));
  // The file beside the folder is not read, however it is named.
  for (int x : {30, 50, 70}) EXPECT_FALSE(near(picture->pixelColor(x, 10), Color::rgb255(0, 255, 0))) << x;
}

TEST_F(LoadingTest, MissingPicturesAndSheetsDoNotFailThePageAndWebPagesReadNoFiles) {
  std::ofstream("local.png", std::ios::binary) << pngOf(20, 20, Color::red());
  // The file exists and holds a red picture, so a missing red below means it was refused, not that
  // it could not be found.
  const std::string fileUrl = "file://" + std::filesystem::absolute("local.png").string();
  server_.setHandler([&](const nrtest::HttpRequestRecord& r) {
    if (r.path() == "/page")
      return HttpReply::ok("<link rel=stylesheet href=gone.css><body style='margin:0'>"
                           "<img src='" + fileUrl + "' width=20 height=20><img src=gone.png width=20 height=20>");
    return HttpReply::withStatus(404);
  });
  web_->loadRequest(pf::net::URLRequest(server_.url("/page")));
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(recorder_->events.back(), "finish");
  // The page, gone.css and gone.png; the file address leads to no request here.
  EXPECT_EQ(server_.requestCount(), 3u);
  auto picture = render();
  EXPECT_FALSE(near(picture->pixelColor(10, 10), Color::red()));
}

TEST_F(LoadingTest, PageInAnotherCharacterSetIsDecoded) {
  // "中文" in GBK.
  server_.enqueue(HttpReply::ok("<title>\xD6\xD0\xCE\xC4</title>").header("Content-Type", "text/html; charset=GBK"));
  server_.enqueue(HttpReply::ok("<meta charset=\"gb2312\"><title>\xD6\xD0\xCE\xC4</title>"));
  // No character set is named here, and the stray byte becomes U+FFFD, the bytes EF BF BD in the
  // expected title. The literal is split because b is a hex digit and would be read as part of the
  // escape.
  server_.enqueue(HttpReply::ok("<title>a\xFF" "b</title>"));
  // In the order of the replies: character set from the header, from the meta tag, and from
  // neither.
  for (const char* expected : {"中文", "中文", "a\xEF\xBF\xBD" "b"}) {
    recorder_->clear();
    web_->loadRequest(pf::net::URLRequest(server_.url("/cs")));
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(web_->title(), expected);
  }
}

TEST_F(LoadingTest, ViewGoneWhileLoadingHearsNothing) {
  server_.enqueue(HttpReply::ok("<title>Late</title>"));
  web_->loadRequest(pf::net::URLRequest(server_.url("/late")));
  // The view leaves its superview before the test lets go of it, so that it is gone while the load
  // is still pending.
  web_->removeFromSuperview();
  web_.reset();
  nrtest::spinFor(std::chrono::milliseconds(100));
  // The one event is the question asked inside loadRequest; the start would have come on a later
  // turn, when the view no longer exists.
  EXPECT_EQ(recorder_->events.size(), 1u);
}

}  // namespace
}  // namespace webtest
