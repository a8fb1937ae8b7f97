#pragma once
// The small operation web widget: one page for landscape and one for
// portrait (the address may name both, separated by ";;"), with refresh and
// close buttons. Both pages load once; turning the screen swaps which one
// shows.

#include "discovery_ui/NROlympicView.h"

namespace pf::web {
class WebView;
}  // namespace pf::web

class NROlympicTipView : public NROlympicView {
 public:
  static std::shared_ptr<NROlympicTipView> initWithFrame(const pf::gfx::Rect& frame, const std::string& url);
  NROlympicTipView(const pf::gfx::Rect& frame, std::string url);  // use initWithFrame
  ~NROlympicTipView() override;

  static double widthFor(int orientation);
  void refreshWebView() override;
  void layoutForOrientationInterface(int orientation) override;
  void webViewDidFinishLoad(pf::web::WebView& webView) override;

  const std::string& urlLandscape() const { return urlLandscape_; }
  const std::string& urlPortrait() const { return urlPortrait_; }
  const std::string& currentUrlLandscape() const { return currentUrlLandscape_; }
  const std::string& currentUrlPortrait() const { return currentUrlPortrait_; }
  const std::shared_ptr<pf::web::WebView>& webViewLandscape() const { return webViewLandscape_; }
  const std::shared_ptr<pf::web::WebView>& webViewPortrait() const { return webViewPortrait_; }
  const std::shared_ptr<pf::ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<pf::ui::Button>& refreshButton() const { return refreshButton_; }

 private:
  void build();

  std::string urlLandscape_, urlPortrait_;
  std::string currentUrlLandscape_, currentUrlPortrait_;
  bool isLandscape_ = false;
  std::shared_ptr<pf::web::WebView> webViewLandscape_;
  std::shared_ptr<pf::web::WebView> webViewPortrait_;
  std::shared_ptr<pf::ui::Button> closeButton_;
  std::shared_ptr<pf::ui::Button> refreshButton_;
};
