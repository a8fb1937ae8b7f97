#pragma once
// The in-app web panel: a page in a pf::web::WebView under a toolbar with
// the size switch, back, forward, a gauge with the page title or a loading
// text, reload, a "more" menu (system browser, share in a new post, copy the
// address) and close. It slides in from the right edge in three-quarter or
// full-screen mode; a list drag or a right swipe moves it to half mode,
// aligned with the right panel; a left swipe, a tapped link or the size
// switch bring it back. Only http and https pages load in the panel; a link
// of another scheme is handed to the system opener (which itself opens only
// web addresses) and refused.
//
// Frames in the host for the usable screen W x H (768 x 1004 portrait,
// 1024 x 748 landscape): full (0, 0, W, H); three-quarter (168, 0, 600 or
// 856, H); half x 545 (portrait) or 544 (landscape); hidden x W. Toolbar
// (0, 0, width, 44), page (0, 44, width, H - 44). Moves take 0.3 seconds on
// the injectable clock. Main thread only.
//
// registerWithPageFactory() makes the page controllers open this panel.

#include <memory>
#include <optional>
#include <string>

#include "app_shell_ui/NRWebPanel.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/View.h"
#include "pf/web/WebViewDelegate.h"

namespace pf::ui {
class BarButtonItem;
class Button;
class Label;
class SwipeGestureRecognizer;
class ImageView;
}  // namespace pf::ui
namespace pf::web {
class WebView;
}
class NRCombineButton;
class NRGaugeView;
class YLToolbar;

class NRiPadWebView : public pf::ui::View,
                      public NRWebPanel,
                      public pf::web::WebViewDelegate,
                      public pf::ui::ActionSheetDelegate {
 public:
  static constexpr double kMoveDuration = 0.3;
  static constexpr double kToolbarHeight = 44;

  static void registerWithPageFactory();
  // Three-quarter panel whose size the user may change.
  static std::shared_ptr<NRiPadWebView> initWithUrl(const std::string& url, const pf::gfx::Rect& frame);
  // Full-screen panel; a frozen size has no switch, no swipes and no shadow.
  static std::shared_ptr<NRiPadWebView> initFullScreenWithUrl(const std::string& url, const pf::gfx::Rect& frame,
                                                               bool isSizeFreezed);
  NRiPadWebView(std::string url, bool fullScreen, bool sizeFreezed);  // use the makers
  ~NRiPadWebView() override;

  // NRWebPanel.
  std::shared_ptr<pf::ui::View> panelView() override;
  void setDelegate(std::weak_ptr<NRiPadWebViewDelegate> delegate) override { delegate_ = std::move(delegate); }
  void showInThreeQuarterMode(const std::shared_ptr<pf::ui::View>& host) override;
  void showInFullScreenMode(const std::shared_ptr<pf::ui::View>& host) override;
  void switchThreeQuarterToHalfScreen(bool animated) override;
  void hideWhenHalfScreen(bool animated) override;
  void hideWithAnimation(bool animated) override;
  void layoutSubviewsToOrientation(int orientation) override;
  bool isAlignWithDetailPage() const override { return alignWithDetail_; }
  bool isFullScreen() const override { return fullScreen_; }
  const std::string& initialUrl() const override { return url_; }

  // Toolbar actions.
  void switchSize();
  void goBack();
  void goForward();
  void onRefresh();
  void onMore();
  void onCloseTouched();
  // The failure view's retry: the address again.
  void retryAfterFailure();
  void closeMoreActionSheet();
  void updateToolbar();
  // Swipes (not for frozen panels).
  void swipeRight();
  void swipeLeft();

  // Web view delegate.
  bool shouldStartLoadWithRequest(pf::web::WebView& webView, const pf::net::URLRequest& request,
                                  pf::web::WebViewNavigationType type) override;
  void webViewDidStartLoad(pf::web::WebView& webView) override;
  void webViewDidFinishLoad(pf::web::WebView& webView) override;
  void didFailLoadWithError(pf::web::WebView& webView, const pf::net::URLError& error) override;
  // "More" menu.
  void clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) override;
  void didDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long index) override;

  const std::optional<std::string>& currentUrl() const { return currentUrl_; }
  const std::shared_ptr<pf::web::WebView>& webView() const { return webView_; }
  const std::shared_ptr<YLToolbar>& toolBar() const { return toolBar_; }
  const std::shared_ptr<NRGaugeView>& gaugeView() const { return gaugeView_; }
  const std::shared_ptr<NRCombineButton>& sizeSwitchButton() const { return sizeSwitchButton_; }
  const std::shared_ptr<NRCombineButton>& backButton() const { return goBackButton_; }
  const std::shared_ptr<NRCombineButton>& forwardButton() const { return goForwardButton_; }
  const std::shared_ptr<NRCombineButton>& reloadButton() const { return reloadButton_; }
  const std::shared_ptr<NRCombineButton>& moreButton() const { return moreButton_; }
  const std::shared_ptr<NRCombineButton>& closeButton() const { return closeButton_; }
  const std::shared_ptr<pf::ui::ActionSheet>& moreActionSheet() const { return moreActionSheet_; }
  const std::shared_ptr<pf::ui::View>& failureView() const { return failureView_; }
  const std::shared_ptr<pf::ui::Label>& failureTitleLabel() const { return failureTitle_; }
  const std::shared_ptr<pf::ui::Label>& failureAddressLabel() const { return failureAddress_; }
  // Why the load failed (timed out, host not found, refused, ...); empty when unknown.
  const std::shared_ptr<pf::ui::Label>& failureReasonLabel() const { return failureReason_; }
  const std::shared_ptr<pf::ui::Button>& failureRetryButton() const { return failureRetry_; }
  const std::shared_ptr<pf::ui::Button>& failureCloseButton() const { return failureClose_; }
  bool isSizeFreezed() const { return sizeFreezed_; }
  bool isHidden() const { return hidden_; }
  double gaugeWidth() const;
  static pf::gfx::Rect panelFrame(bool fullScreen, bool half, int orientation);

 private:
  std::shared_ptr<NRiPadWebView> self();
  void build();
  void show(const std::shared_ptr<pf::ui::View>& host);
  void switchMode(const pf::gfx::Rect& frame, bool animated, bool loadWhenDone);
  void layoutParts(double width, double height);
  std::shared_ptr<NRCombineButton> toolButton(const char* picture, void (NRiPadWebView::*action)(), bool glow);
  std::string addressForActions() const;
  void buildFailureView();
  void layoutFailureView();
  void showFailure(const std::string& text, const std::string& reason);
  void hideFailure();

  std::string url_;
  std::optional<std::string> currentUrl_;
  bool fullScreen_;
  bool sizeFreezed_;
  bool alignWithDetail_ = false;
  bool hidden_ = false;
  bool loaded_ = false;
  std::weak_ptr<NRiPadWebViewDelegate> delegate_;
  std::shared_ptr<pf::web::WebView> webView_;
  std::shared_ptr<YLToolbar> toolBar_;
  std::shared_ptr<NRGaugeView> gaugeView_;
  std::shared_ptr<pf::ui::BarButtonItem> gaugeItem_;
  std::shared_ptr<NRCombineButton> sizeSwitchButton_, goBackButton_, goForwardButton_, reloadButton_, moreButton_,
      closeButton_;
  std::shared_ptr<pf::ui::BarButtonItem> goBackItem_, goForwardItem_, moreItem_;
  std::shared_ptr<pf::ui::ActionSheet> moreActionSheet_;
  std::shared_ptr<pf::ui::ImageView> shadowView_;
  std::shared_ptr<pf::ui::View> failureView_;
  std::shared_ptr<pf::ui::Label> failureTitle_, failureAddress_, failureReason_;
  std::shared_ptr<pf::ui::Button> failureRetry_, failureClose_;
};
