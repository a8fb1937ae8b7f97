/*
 * Declares the concrete web widget that supplies the refreshWebView() its base leaves pure, and
 * adds its own finish-load and orientation handling, while the base keeps the page addresses, the
 * scheme check and the load-failure callback.
 */
#pragma once
// The tall operation web widget: a web view under a tool bar with back,
// forward, refresh and close.

#include "discovery_ui/NROlympicView.h"

namespace pf::web {
class WebView;
}  // namespace pf::web
class YLToolbar;

class NROlympicWeiGuanView : public NROlympicView {
 public:
  static std::shared_ptr<NROlympicWeiGuanView> initWithFrame(const pf::gfx::Rect& frame, const std::string& url);
  NROlympicWeiGuanView(const pf::gfx::Rect& frame, std::string url);  // use initWithFrame
  ~NROlympicWeiGuanView() override;

  // Static and given only the orientation, so the height can be asked for before a widget exists.
  static double webHeight(int orientation);
  void refreshWebView() override;
  // The base version does nothing, so without this override a turn passed through an NROlympicView
  // pointer would change no layout.
  void layoutForOrientationInterface(int orientation) override;
  void webViewDidFinishLoad(pf::web::WebView& webView) override;

  // Hands out a reference to the member itself; copy the pointer if it must outlive the widget.
  const std::shared_ptr<pf::web::WebView>& webView() const { return webView_; }
  const std::shared_ptr<pf::ui::Button>& goBackButton() const { return goBackButton_; }
  const std::shared_ptr<pf::ui::Button>& goForwardButton() const { return goForwardButton_; }
  const std::shared_ptr<pf::ui::Button>& refreshButton() const { return refreshButton_; }
  const std::shared_ptr<pf::ui::Button>& closeButton() const { return closeButton_; }

 private:
  void build();

  std::shared_ptr<pf::web::WebView> webView_;
  std::shared_ptr<YLToolbar> toolBar_;
  std::shared_ptr<pf::ui::Button> goBackButton_;
  std::shared_ptr<pf::ui::Button> goForwardButton_;
  std::shared_ptr<pf::ui::Button> refreshButton_;
  std::shared_ptr<pf::ui::Button> closeButton_;
};
