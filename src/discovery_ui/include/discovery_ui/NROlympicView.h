#pragma once
// Base of the operation web widgets: the page they were opened with, the
// address of the last page that finished loading, the background and the
// delegate (the container) told when the widget closes. Only http and
// https pages load in them. Main thread only.

#include <memory>
#include <string>

#include "pf/ui/View.h"
#include "pf/web/WebViewDelegate.h"

namespace pf::ui {
class Button;
class Control;
class ImageView;
class Label;
}  // namespace pf::ui
class NROlympicView;

// Both operations are optional.
class NROlympicViewDelegate {
 public:
  virtual ~NROlympicViewDelegate();
  virtual void olympicViewWillDisappear(NROlympicView* view) {}
  virtual void olympicViewDidDisappear() {}
};

class NROlympicView : public pf::ui::View, public pf::web::WebViewDelegate {
 public:
  NROlympicView(const pf::gfx::Rect& frame, std::string url);
  ~NROlympicView() override;

  void setDelegate(const std::shared_ptr<NROlympicViewDelegate>& d) { delegate_ = d; }
  const std::string& url() const { return url_; }
  const std::string& currentUrl() const { return currentUrl_; }
  void setCurrentUrl(const std::string& url) { currentUrl_ = url; }
  const std::shared_ptr<pf::ui::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<pf::ui::Label>& loadFaildTip() const { return loadFaildTip_; }

  virtual void refreshWebView() = 0;
  virtual void layoutForOrientationInterface(int orientation) {}
  void closeOlympicView();

  // Only http and https pages load.
  bool shouldStartLoadWithRequest(pf::web::WebView& webView, const pf::net::URLRequest& request,
                                  pf::web::WebViewNavigationType navigationType) override;
  void didFailLoadWithError(pf::web::WebView& webView, const pf::net::URLError& error) override;

  static bool isWebScheme(const std::string& url);

 protected:
  // Keeps the origin, sets the size.
  void olympicViewAdjustBounds(pf::gfx::Size size);
  std::shared_ptr<pf::ui::Button> buttonWithImage(const char* image, const pf::gfx::Rect& frame,
                                                  void (*action)(NROlympicView&));
  std::shared_ptr<pf::ui::Label> makeFailureLabel(const pf::gfx::Rect& frame);
  // Loads the page shown again, else the recorded address, else `fallback`.
  static void refresh(pf::web::WebView& webView, const std::string& recorded, const std::string& fallback);
  static void load(pf::web::WebView& webView, const std::string& url);
  void showFailure(bool shown);

  std::string url_;
  std::string currentUrl_;
  std::shared_ptr<pf::ui::ImageView> bgImageView_;
  std::shared_ptr<pf::ui::Label> loadFaildTip_;
  std::weak_ptr<NROlympicViewDelegate> delegate_;
};
