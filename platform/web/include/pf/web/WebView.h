#pragma once
// A web view: shows HTML and CSS pages laid out and drawn by the HTML engine
// through pf::gfx (no scripts run). Pages come over pf::net (http and https
// only, redirects included) or from an HTML string with a base address, with
// their pictures and style sheets; each reply is capped in size. It keeps a
// back and forward history, the page's title and its loading state, and asks
// its delegate before every load, link taps included. Every page, whoever
// gives it, is bounded by PageLimits before the engine parses it. Main thread
// only; loads progress while the main run loop turns.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pf/net/URLRequest.h"
#include "pf/ui/View.h"
#include "pf/web/WebViewDelegate.h"

namespace pf::ui {
class ScrollView;
}

namespace pf::web {

class DocumentView;
class Page;
struct FetchResult;

class WebView : public pf::ui::View {
 public:
  // Size limits of what one page fetches.
  static constexpr std::size_t kMaxPageBytes = 5u << 20;
  static constexpr std::size_t kMaxImageBytes = 10u << 20;
  static constexpr std::size_t kMaxStyleSheetBytes = 1u << 20;

  WebView();
  explicit WebView(const pf::gfx::Rect& frame);
  ~WebView() override;

  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Loads the page (asking the delegate first, navigation type Other). A load
  // in progress is stopped. Addresses other than http and https are not fetched:
  // the load fails with kURLErrorUnsupportedURL.
  void loadRequest(const pf::net::URLRequest& request);
  // Shows the HTML; relative addresses in it resolve against `baseURL`.
  // Pictures of a page with a file base address are read from the base's
  // folder and below; nothing else is read from files.
  void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL);

  // The request of the page shown (for an HTML string: its base address,
  // "about:blank" without one); nothing before the first page.
  std::optional<pf::net::URLRequest> request() const;

  // Ends the load in progress (its delegate hears kURLErrorCancelled).
  void stopLoading();
  // Loads the page shown again (navigation type Reload).
  void reload();
  // Move through the history (navigation type BackForward).
  void goBack();
  void goForward();
  bool canGoBack() const;
  bool canGoForward() const;
  bool isLoading() const;

  // The title of the page shown (its <title>; empty without one).
  std::string title() const;
  // Scripts never run. The one expression answered is "document.title";
  // anything else gives an empty text.
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script) const;

  // Scaled to fit, a page is laid out at its viewport's width and scaled to
  // the view's width (see Page); otherwise at the view's width.
  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool scales);
  // Kept for callers; no text is ever turned into links.
  unsigned dataDetectorTypes() const { return dataDetectorTypes_; }
  void setDataDetectorTypes(unsigned types) { dataDetectorTypes_ = types; }

  // The scroll view the page scrolls in: the view's only subview from the
  // first use of a web view held by a shared pointer (this call, a frame
  // change, a load or joining a superview).
  const std::shared_ptr<pf::ui::ScrollView>& scrollView() const;

  // The view's width and the height of the page laid out at that width.
  pf::gfx::Size sizeThatFits(pf::gfx::Size size) const override;
  void layoutSubviews() override;
  void setFrame(const pf::gfx::Rect& frame) override;
  void didMoveToSuperview() override;

 protected:
  void boundsSizeDidChange(pf::gfx::Size oldSize) override;

 private:
  struct Entry;
  struct Load;
  enum class Move { New, Back, Forward, Reload };

  void begin(Entry entry, WebViewNavigationType type, Move move, int targetIndex);
  void startLoad(std::uint64_t generation);
  void documentArrived(FetchResult result);
  void showPage(const std::string& html);
  void fetchStyleSheets(const std::set<std::string>& urls);
  void fetchImage(const std::string& url);
  void fetchResource(const std::string& key, const std::string& url, std::size_t maxBytes,
                     std::function<void(FetchResult)> done);
  void styleSheetDone();
  void finishIfDone();
  void fail(const pf::net::URLError& error);
  void cancelLoad(bool tellDelegate);
  void tapped(pf::gfx::Point point);
  void layoutPage();
  bool notify(const std::function<void(WebViewDelegate&)>& call);
  void attachScrollView() const;

  std::weak_ptr<WebViewDelegate> delegate_;
  std::shared_ptr<pf::ui::ScrollView> scrollView_;
  std::shared_ptr<DocumentView> documentView_;
  std::vector<Entry> history_;
  int index_ = -1;
  std::unique_ptr<Load> load_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<Page> page_;
  bool scalesPageToFit_ = false;
  unsigned dataDetectorTypes_ = kDataDetectorTypeNone;
  // Callbacks posted to the run loop hold this weakly: once the view is
  // gone they do nothing.
  std::shared_ptr<int> alive_;
};

}  // namespace pf::web
