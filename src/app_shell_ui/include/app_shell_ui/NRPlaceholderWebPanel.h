#pragma once
// The stand-in web panel until the full panel with its toolbar is plugged
// in: the page in a pf::web::WebView under a plain title strip, placed and
// moved like the full panel (three-quarter, half aligned with the right
// panel, full screen, hidden off the right edge; 0.3-second moves).
//
// Frames in the host, for the usable screen W x H (768 x 1004 portrait,
// 1024 x 748 landscape): full (0, 0, W, H); three-quarter x 168 and width
// 600 (portrait) or 856 (landscape); half x 545 (portrait) or 544
// (landscape); hidden x W.

#include <functional>
#include <memory>
#include <string>

#include "app_shell_ui/NRWebPanel.h"
#include "pf/ui/View.h"

namespace pf::ui {
class Label;
}
namespace pf::web {
class WebView;
}

class NRPlaceholderWebPanel : public pf::ui::View, public NRWebPanel {
 public:
  static constexpr double kMoveDuration = 0.3;
  static constexpr double kTitleHeight = 44;

  static std::shared_ptr<NRPlaceholderWebPanel> create(const std::string& url, bool fullScreen);
  NRPlaceholderWebPanel(std::string url, bool fullScreen);  // use create
  ~NRPlaceholderWebPanel() override;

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

  const std::shared_ptr<pf::web::WebView>& webView() const { return webView_; }
  // The panel's frame for a mode and orientation (empty for other orientations).
  static pf::gfx::Rect panelFrame(bool fullScreen, bool half, int orientation);
  bool isHidden() const { return hidden_; }

 private:
  void build();
  void show(const std::shared_ptr<pf::ui::View>& host);
  void moveTo(const pf::gfx::Rect& frame, bool animated, std::function<void()> done);
  std::string url_;
  bool fullScreen_;
  bool alignWithDetail_ = false;
  bool hidden_ = false;
  bool loaded_ = false;
  std::weak_ptr<NRiPadWebViewDelegate> delegate_;
  std::shared_ptr<pf::ui::Label> title_;
  std::shared_ptr<pf::web::WebView> webView_;
};
