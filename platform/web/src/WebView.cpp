/*
 * Drives one web view from address to shown page: it asks the delegate, fetches or takes the page
 * text, parses it into a Page, then fetches its style sheets and pictures. Every navigation goes
 * through begin(), which puts a fresh Load in load_ and starts it on a later run loop turn;
 * showPage() moves the history, and finishIfDone(), fail() or cancelLoad() ends the load.
 * Delegates and callbacks may stop the load or destroy the view, so deferred work holds a weak
 * alive_ token and a generation number and checks both before it touches the view.
 */
#include "pf/web/WebView.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "pf/core/RunLoop.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/web/PageLimits.h"
#include "pf/ui/ScrollView.h"
#include "src/Charset.h"
#include "src/DocumentView.h"
#include "src/Page.h"
#include "src/ResourceFetch.h"
#include "src/WebUrl.h"
#include "src/AsciiLower.h"

namespace pf::web {

using pf::net::URLError;
using pf::net::URLRequest;

WebViewDelegate::~WebViewDelegate() = default;

namespace {

// Rounds of style sheets importing further sheets followed for one page:
// each round fetches the sheets one level further down.
const int kMaxStyleSheetRounds = PageLimits().maxStyleSheetDepth;

// The casts to unsigned char matter: std::isspace is undefined for negative values, which bytes
// above 127 can be. A text of only white space is emptied by the first erase, and the second then
// does nothing.
std::string trim(std::string s) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

// Quotes pass unchanged because the result is used only as text inside a pre element, not in an
// attribute value.
std::string escapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

// The local file behind `url` when a page at `pageUrl` (a file address) may
// read it: only files in the page's folder and below.
std::optional<std::string> localFileFor(const std::string& pageUrl, const std::string& url) {
  auto pagePath = fileUrlPath(pageUrl);
  auto path = fileUrlPath(url);
  if (!pagePath || !path) return std::nullopt;
  std::filesystem::path folder = std::filesystem::path(*pagePath).parent_path().lexically_normal();
  std::filesystem::path file = std::filesystem::path(*path).lexically_normal();
  // For a page /docs/a/index.html the folder is /docs/a: /docs/a/img/x.png gives img/x.png and
  // passes, while /docs/a/../b.css is first reduced to /docs/b.css, gives ../b.css and is refused.
  // The empty test must come first, since begin() of an empty path has nothing to read.
  auto rel = file.lexically_relative(folder);
  if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return std::nullopt;
  return file.string();
}

// The file's bytes when it is a regular file of at most `maxBytes`.
std::optional<pf::core::Bytes> readSmallFile(const std::string& path, std::size_t maxBytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  auto size = std::filesystem::file_size(path, ec);
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  pf::core::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Checked again after reading, as the file may have grown since its size was taken.
  if (bytes.size() > maxBytes) return std::nullopt;
  return bytes;
}

// Redirect codes (300 to 399) count as success here. Files read from disk are given status 200 in
// fetchResource() so that they pass this same test.
bool succeeded(const FetchResult& r) {
  return !r.error && r.response && r.response->statusCode >= 200 && r.response->statusCode < 400;
}

}  // namespace

// A history entry. When html is set, going back to the entry or reloading it shows the kept text
// again instead of fetching the address.
struct WebView::Entry {
  URLRequest request;
  std::optional<std::string> html;  // a page given as text
  std::string url;                  // the page's own address
};

// State of the one load in progress; isLoading() is simply whether it exists. Dropping it also
// drops its fetches, and callbacks still queued then find no load or another generation and do
// nothing. In pending, a null fetch stands for a local file still to be read.
struct WebView::Load {
  Entry entry;
  Move move = Move::New;
  int targetIndex = -1;
  std::uint64_t generation = 0;
  bool announced = false;  // the delegate heard did-start
  std::unique_ptr<ResourceFetch> document;
  std::shared_ptr<Page> page;
  // Pictures and style sheets on their way, by "image " or "sheet " and address.
  std::map<std::string, std::unique_ptr<ResourceFetch>> pending;
  int sheetsPending = 0;
  int styleRounds = 0;
};

WebView::WebView() : WebView(pf::gfx::Rect()) {}

// The scroll view cannot be added as a subview here, because no shared pointer holds the view
// during construction; attachScrollView() does it later. Callbacks capture a weak pointer to
// alive_ rather than trusting the raw this.
WebView::WebView(const pf::gfx::Rect& frame) : View(frame), alive_(std::make_shared<int>(0)) {
  setBackgroundColor(pf::gfx::Color::white());
  scrollView_ = std::make_shared<pf::ui::ScrollView>(pf::gfx::Rect(pf::gfx::Point{0, 0}, frame.size));
  documentView_ = std::make_shared<DocumentView>();
  std::weak_ptr<int> alive = alive_;
  documentView_->onTap = [this, alive](pf::gfx::Point p) {
    if (!alive.expired()) tapped(p);
  };
  scrollView_->addSubview(documentView_);
}

// Called from several entry points, since it is not known which comes first once the view is
// shared. After it has worked once, the superview test turns later calls into no-ops.
void WebView::attachScrollView() const {
  // A view takes subviews only once it is held by a shared pointer.
  if (scrollView_->superview() || weak_from_this().expired()) return;
  auto self = std::const_pointer_cast<WebView>(std::static_pointer_cast<const WebView>(shared_from_this()));
  self->addSubview(scrollView_);
}

const std::shared_ptr<pf::ui::ScrollView>& WebView::scrollView() const {
  attachScrollView();
  return scrollView_;
}

void WebView::setFrame(const pf::gfx::Rect& frame) {
  View::setFrame(frame);
  attachScrollView();
}

void WebView::didMoveToSuperview() { attachScrollView(); }

// alive_ goes first, so a callback that fires while the load is torn down already sees the view as
// gone. onTap is cleared because callers of scrollView() may keep the scroll view longer than this
// view.
WebView::~WebView() {
  alive_.reset();
  load_.reset();
  documentView_->onTap = nullptr;
}

// Returns false when the call destroyed the view; the caller must then return without touching a
// member. The token is a local copy for that reason. Without a delegate nothing is called and the
// result is true.
bool WebView::notify(const std::function<void(WebViewDelegate&)>& call) {
  std::weak_ptr<int> alive = alive_;
  if (auto d = delegate_.lock()) call(*d);
  return !alive.expired();
}

void WebView::loadRequest(const URLRequest& request) {
  begin(Entry{request, std::nullopt, request.url()}, WebViewNavigationType::Other, Move::New, -1);
}

// An empty base counts as no base, and both give about:blank. The address serves as the page's own
// but is not fetched, because the entry carries its text.
void WebView::loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL) {
  std::string url = baseURL && !baseURL->empty() ? *baseURL : "about:blank";
  begin(Entry{URLRequest(url), html, url}, WebViewNavigationType::Other, Move::New, -1);
}

std::optional<URLRequest> WebView::request() const {
  if (index_ < 0) return std::nullopt;
  return history_[index_].request;
}

void WebView::stopLoading() { cancelLoad(true); }

void WebView::reload() {
  if (index_ < 0) return;
  begin(history_[index_], WebViewNavigationType::Reload, Move::Reload, index_);
}

// index_ does not change here: showPage() sets it once the page has arrived, so a refused, failed
// or stopped move leaves the history where it was.
void WebView::goBack() {
  if (!canGoBack()) return;
  begin(history_[index_ - 1], WebViewNavigationType::BackForward, Move::Back, index_ - 1);
}

void WebView::goForward() {
  if (!canGoForward()) return;
  begin(history_[index_ + 1], WebViewNavigationType::BackForward, Move::Forward, index_ + 1);
}

bool WebView::canGoBack() const { return index_ > 0; }
bool WebView::canGoForward() const { return index_ >= 0 && index_ + 1 < static_cast<int>(history_.size()); }
bool WebView::isLoading() const { return load_ != nullptr; }

std::string WebView::title() const { return page_ ? page_->title() : std::string(); }

// No script runs. White space and trailing semicolons are removed, so " document.title ; ;" still
// gives the title; any other text gives an empty string.
std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) const {
  std::string s = trim(script);
  while (!s.empty() && s.back() == ';') s = trim(s.substr(0, s.size() - 1));
  return s == "document.title" ? title() : std::string();
}

void WebView::setScalesPageToFit(bool scales) {
  if (scalesPageToFit_ == scales) return;
  scalesPageToFit_ = scales;
  layoutPage();
}

// The proposed size is ignored: the page is laid out at the view's own size. With a view 320 wide
// and content of 480 by 900 the answer is 480 by 900; with content 200 wide the width stays 320.
pf::gfx::Size WebView::sizeThatFits(pf::gfx::Size) const {
  pf::gfx::Size own = bounds().size;
  if (!page_) return {own.width, 0};
  page_->layout(own, scalesPageToFit_);
  pf::gfx::Size content = page_->contentSize();
  return {std::max(own.width, content.width), content.height};
}

void WebView::layoutSubviews() { layoutPage(); }

void WebView::boundsSizeDidChange(pf::gfx::Size) { setNeedsLayout(); }

// The page must be laid out before its content size is read. This also runs after each picture or
// sheet arrives, when the size may be unchanged but the drawing is not, hence the explicit redraw.
// The scroll offset is left alone.
void WebView::layoutPage() {
  attachScrollView();
  pf::gfx::Rect b = bounds();
  scrollView_->setFrame(pf::gfx::Rect(pf::gfx::Point{0, 0}, b.size));
  pf::gfx::Size content;
  if (page_) {
    page_->layout(b.size, scalesPageToFit_);
    content = page_->contentSize();
  }
  documentView_->setFrame(pf::gfx::Rect(pf::gfx::Point{0, 0}, content));
  scrollView_->setContentSize(content);
  documentView_->setNeedsDisplay();
}

// The delegate is asked before the current load is cancelled, so a refusal leaves that load
// running. The entry is taken by value because callers pass elements of history_, which may change
// while the load is under way.
void WebView::begin(Entry entry, WebViewNavigationType type, Move move, int targetIndex) {
  attachScrollView();
  bool allowed = true;
  if (!notify([&](WebViewDelegate& d) { allowed = d.shouldStartLoadWithRequest(*this, entry.request, type); }))
    return;
  if (!allowed) return;
  cancelLoad(true);
  load_ = std::make_unique<Load>();
  load_->entry = std::move(entry);
  load_->move = move;
  load_->targetIndex = targetIndex;
  load_->generation = ++generation_;
  std::weak_ptr<int> alive = alive_;
  std::uint64_t generation = generation_;
  pf::core::RunLoop::current()->perform([this, alive, generation] {
    if (!alive.expired()) startLoad(generation);
  });
}

void WebView::startLoad(std::uint64_t generation) {
  if (!load_ || load_->generation != generation) return;
  // Set before the delegate is told, so that stopLoading() called from inside webViewDidStartLoad
  // still reports the cancellation.
  load_->announced = true;
  if (!notify([&](WebViewDelegate& d) { d.webViewDidStartLoad(*this); })) return;
  // The delegate may have stopped or replaced the load.
  if (!load_ || load_->generation != generation) return;
  std::weak_ptr<int> alive = alive_;
  if (load_->entry.html) {
    pf::core::RunLoop::current()->perform([this, alive, generation] {
      if (alive.expired() || !load_ || load_->generation != generation) return;
      showPage(*load_->entry.html);
      finishIfDone();
    });
    return;
  }
  if (!isWebScheme(load_->entry.request.url())) {
    pf::core::RunLoop::current()->perform([this, alive, generation] {
      if (alive.expired() || !load_ || load_->generation != generation) return;
      fail(URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorUnsupportedURL,
                    "only http and https pages are loaded"});
    });
    return;
  }
  load_->document = std::make_unique<ResourceFetch>(load_->entry.request, kMaxPageBytes,
                                                    [this, alive, generation](FetchResult result) {
                                                      if (alive.expired() || !load_ || load_->generation != generation)
                                                        return;
                                                      documentArrived(std::move(result));
                                                    });
  load_->document->start();
}

void WebView::documentArrived(FetchResult result) {
  if (result.error) {
    fail(*result.error);
    return;
  }
  const pf::net::URLResponse& response = *result.response;
  if (response.statusCode >= 400) {
    fail(URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorBadServerResponse,
                  "HTTP status " + std::to_string(response.statusCode), response.statusCode});
    return;
  }
  std::string contentType = response.valueForHTTPHeaderField("Content-Type").value_or("");
  // "Text/HTML; charset=utf-8" becomes "text/html"; without a semicolon the whole value is taken.
  // A missing type is treated as HTML below.
  std::string mime = asciiLower(trim(contentType.substr(0, contentType.find(';'))));
  std::string charset = charsetOfContentType(contentType);
  std::string html;
  if (mime.empty() || mime == "text/html" || mime == "application/xhtml+xml") {
    // The charset of the header wins; the document's own meta declaration is read only when the
    // header names none.
    if (charset.empty()) charset = charsetOfMeta(result.body);
    html = decodeText(result.body, charset);
  } else if (mime == "text/plain") {
    html = "<html><body><pre>" + escapeHtml(decodeText(result.body, charset)) + "</pre></body></html>";
  } else {
    fail(URLError{kWebViewErrorDomain, kWebViewErrorCannotShowMIMEType, "cannot show " + mime});
    return;
  }
  if (!response.url.empty()) {
    // A redirected page is known by its final address.
    load_->entry.url = response.url;
    // Must precede showPage(), which gives the entry's address to the Page and copies the entry
    // into the history; a later reload then asks for the final address.
    load_->entry.request.setURL(response.url);
  }
  showPage(html);
  finishIfDone();
}

void WebView::showPage(const std::string& html) {
  auto page = std::make_shared<Page>(html, load_->entry.url);
  load_->page = page;
  std::weak_ptr<int> alive = alive_;
  std::weak_ptr<Page> weakPage = page;
  // Installed before parse() so that no request made during parsing is missed. The page is
  // captured weakly, since a shared pointer inside its own callback would keep it alive for good.
  // Requests from a replaced page, or after the load has ended, are ignored.
  page->setImageWanted([this, alive, weakPage](const std::string& url) {
    if (alive.expired() || !load_ || load_->page != weakPage.lock()) return;
    fetchImage(url);
  });
  std::set<std::string> missing = page->parse();

  // The page replaces the one shown: the history moves now.
  switch (load_->move) {
    case Move::New:
      // Entries after the current one are dropped: with three entries and index_ 1, two are kept,
      // the new one is added and index_ becomes 2. For the first page index_ is -1, so the resize
      // is to zero.
      history_.resize(static_cast<std::size_t>(index_ + 1));
      history_.push_back(load_->entry);
      index_ = static_cast<int>(history_.size()) - 1;
      break;
    case Move::Back:
    case Move::Forward:
    case Move::Reload:
      index_ = load_->targetIndex;
      history_[index_] = load_->entry;
      break;
  }
  page_ = page;
  documentView_->setPage(page);
  scrollView_->setContentOffset(pf::gfx::Point{0, 0});
  layoutPage();
  if (!missing.empty()) fetchStyleSheets(missing);
}

void WebView::fetchResource(const std::string& key, const std::string& url, std::size_t maxBytes,
                            std::function<void(FetchResult)> done) {
  // Needs a load in progress. An address already on its way is not asked for twice, and the second
  // caller's done is not called.
  if (load_->pending.count(key)) return;
  std::weak_ptr<int> alive = alive_;
  std::uint64_t generation = load_->generation;
  auto wrapped = [this, alive, generation, key, done = std::move(done)](FetchResult result) {
    if (alive.expired() || !load_ || load_->generation != generation) return;
    // done runs while this key is still pending, and the key goes only afterwards. Sheets and
    // pictures requested by done or by the layout are thus in pending before finishIfDone() looks,
    // and the load does not end too early.
    done(std::move(result));
    if (!load_ || load_->generation != generation) return;
    load_->pending.erase(key);
    layoutPage();
    finishIfDone();
  };
  if (isWebScheme(url)) {
    auto fetch = std::make_unique<ResourceFetch>(URLRequest(url), maxBytes, std::move(wrapped));
    ResourceFetch* raw = fetch.get();
    load_->pending.emplace(key, std::move(fetch));
    raw->start();
    return;
  }
  // A file of a local page (read on a later turn, like a fetch), or nothing.
  load_->pending.emplace(key, nullptr);
  // A page gets a file address through the base given to loadHTMLString(), as startLoad() fetches
  // only web addresses. For a page at a web address localFileFor() gives nothing, so the request
  // ends in an error.
  std::string pageUrl = load_->entry.url;
  pf::core::RunLoop::current()->perform([pageUrl, url, maxBytes, wrapped = std::move(wrapped)] {
    FetchResult r;
    auto path = localFileFor(pageUrl, url);
    auto bytes = path ? readSmallFile(*path, maxBytes) : std::nullopt;
    if (bytes) {
      r.response = pf::net::URLResponse{url, 200, {}, static_cast<std::int64_t>(bytes->size())};
      r.body = std::move(*bytes);
    } else {
      r.error = URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorUnsupportedURL, "not read: " + url};
    }
    wrapped(std::move(r));
  });
}

// A picture that fails or cannot be decoded is left out without failing the load.
void WebView::fetchImage(const std::string& url) {
  std::weak_ptr<Page> page = load_->page;
  fetchResource("image " + url, url, kMaxImageBytes, [page, url](FetchResult r) {
    auto p = page.lock();
    if (!p || !succeeded(r)) return;
    if (auto image = pf::gfx::decodeImage(r.body)) p->setImage(url, image);
  });
}

// Fetches one round. If a page needs a.css and b.css, sheetsPending goes to 2 and styleSheetDone()
// runs only when both are in; a c.css imported by either is then the next round.
void WebView::fetchStyleSheets(const std::set<std::string>& urls) {
  ++load_->styleRounds;
  std::weak_ptr<Page> page = load_->page;
  for (const std::string& url : urls) {
    ++load_->sheetsPending;
    fetchResource("sheet " + url, url, kMaxStyleSheetBytes, [this, page, url](FetchResult r) {
      auto p = page.lock();
      if (!p) return;
      std::string text;
      if (succeeded(r)) {
        std::string contentType = r.response->valueForHTTPHeaderField("Content-Type").value_or("");
        text = decodeText(r.body, charsetOfContentType(contentType));
      }
      // A sheet that failed counts as empty, so it is not asked for again.
      p->addStyleSheet(url, std::move(text));
      --load_->sheetsPending;
      if (load_->sheetsPending == 0) styleSheetDone();
    });
  }
}

void WebView::styleSheetDone() {
  // Every sheet of this round is in: parse again with them.
  std::set<std::string> missing = load_->page->parse();
  // With a limit of 2, the parse after round 1 may start round 2, but the parse after round 2
  // starts nothing more, and sheets still missing are left out. This also ends sheets that import
  // ever new ones.
  if (!missing.empty() && load_->styleRounds < kMaxStyleSheetRounds) fetchStyleSheets(missing);
}

// The load is dropped before the delegate hears of it, so isLoading() is already false in the
// callback and a new load can be started from there.
void WebView::finishIfDone() {
  if (!load_ || !load_->page || !load_->pending.empty()) return;
  load_.reset();
  notify([&](WebViewDelegate& d) { d.webViewDidFinishLoad(*this); });
}

// The page shown and the history stay as they were if the failure came before showPage(). The
// error must not be stored inside load_, which is destroyed before the error is passed on.
void WebView::fail(const URLError& error) {
  load_.reset();
  notify([&](WebViewDelegate& d) { d.didFailLoadWithError(*this, error); });
}

// A load the delegate never heard of ends silently. Otherwise the cancellation is reported on a
// later turn, not inside the caller; when begin() replaces a load, this report is queued ahead of
// the new load's start.
void WebView::cancelLoad(bool tellDelegate) {
  if (!load_) return;
  bool announced = load_->announced;
  load_.reset();
  if (!tellDelegate || !announced) return;
  std::weak_ptr<int> alive = alive_;
  pf::core::RunLoop::current()->perform([this, alive] {
    if (alive.expired()) return;
    notify([&](WebViewDelegate& d) {
      d.didFailLoadWithError(*this, URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorCancelled, "stopped"});
    });
  });
}

// A link goes through begin() like any navigation, so the delegate may refuse it. One with a
// scheme other than http or https, if allowed, ends in the unsupported URL error of startLoad().
void WebView::tapped(pf::gfx::Point point) {
  if (!page_) return;
  auto link = page_->linkAt(point);
  if (!link) return;
  begin(Entry{URLRequest(*link), std::nullopt, *link}, WebViewNavigationType::LinkClicked, Move::New, -1);
}

}  // namespace pf::web
