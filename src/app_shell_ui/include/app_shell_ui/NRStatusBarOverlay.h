#pragma once
// The status-bar overlay message: one line of white text on a dark strip over
// the 20-point status bar at the top of the application's window (the lowest
// one shown), where it hides nothing of the pages below the bar; shown until
// hidden or replaced, following the window's width when it turns.
// Background senders reach it through the error centre's status-bar
// messages; log-out and account switch hide it. Main thread only.

#include <memory>
#include <string>

#include "pf/ui/UiTypes.h"
#include "pf/ui/View.h"

namespace pf::ui {
class Label;
}

class NRStatusBarOverlay : public pf::ui::View {
 public:
  static constexpr double kHeight = pf::ui::kStatusBarHeight;
  static constexpr double kFontSize = 12;

  // The one overlay, made on first use.
  static std::shared_ptr<NRStatusBarOverlay> sharedInstance();
  // Takes the overlay down and forgets it (a restarted host, tests).
  static void releaseSharedInstance();

  NRStatusBarOverlay();  // use sharedInstance

  // Shows `text` over the window's status bar (nothing without a window).
  void showWithMessage(const std::string& text);
  void hide();

  bool isShown() const { return superview() != nullptr; }
  std::string message() const;

 private:
  std::shared_ptr<pf::ui::Label> label_;
};
