#pragma once
// What a page controller needs of the in-app web panel: showing it over the
// page in three-quarter or full-screen mode, the half mode aligned with the
// right panel, hiding, and rotation. The panel is made through NRPageFactory
// (NRPageFactory::makeWebPanel); until the full panel with its toolbar is
// plugged in, NRPlaceholderWebPanel shows the page in a pf::web::WebView.

#include <memory>
#include <string>

namespace pf::ui {
class View;
}
class NRiPadWebViewDelegate;

class NRWebPanel {
 public:
  virtual ~NRWebPanel();
  virtual std::shared_ptr<pf::ui::View> panelView() = 0;
  virtual void setDelegate(std::weak_ptr<NRiPadWebViewDelegate> delegate) = 0;
  // Adds the panel to the host and slides it in; the page loads when it is in place.
  virtual void showInThreeQuarterMode(const std::shared_ptr<pf::ui::View>& host) = 0;
  virtual void showInFullScreenMode(const std::shared_ptr<pf::ui::View>& host) = 0;
  // Three-quarter to half mode (a list in the page began dragging).
  virtual void switchThreeQuarterToHalfScreen(bool animated) = 0;
  // Hides the panel only when it is in half mode.
  virtual void hideWhenHalfScreen(bool animated) = 0;
  // Moves the panel off the right edge; then the delegate hears
  // iPadWebViewCloseAnimationDidStop.
  virtual void hideWithAnimation(bool animated) = 0;
  virtual void layoutSubviewsToOrientation(int orientation) = 0;
  virtual bool isAlignWithDetailPage() const = 0;
  virtual bool isFullScreen() const = 0;
  virtual const std::string& initialUrl() const = 0;
};
