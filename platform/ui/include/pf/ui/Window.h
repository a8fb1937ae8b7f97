#pragma once
// A window: the root of a view tree on the screen. It delivers touch events
// to hit-tested views and to gesture recognisers, and holds the root view that
// fills the screen below the status bar.

#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {

class EventDispatcher;

inline constexpr double kWindowLevelNormal = 0;
inline constexpr double kWindowLevelStatusBar = 1000;
inline constexpr double kWindowLevelAlert = 2000;

class Window : public View {
 public:
  Window();
  explicit Window(const pf::gfx::Rect& frame);
  ~Window() override;

  double windowLevel() const { return level_; }
  void setWindowLevel(double level) { level_ = level; }

  // Shows the window, registers it with the application and makes it key.
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;

  // The view that fills the application frame (the screen below the status
  // bar for the current orientation); rotation resizes it. Null: none.
  std::shared_ptr<View> rootView() const { return rootView_; }
  void setRootView(std::shared_ptr<View> view);
  // Sets the window to the screen of the orientation and the root view to the
  // application frame of that orientation.
  void applyOrientation(int orientation);

  // Delivers a touch event (see TouchInjector for building them).
  void sendEvent(const Event& event);
  EventDispatcher& dispatcher();

  // The window is the root: it has no superview; its next responder is the application.
  std::shared_ptr<Responder> nextResponder() const override;

 private:
  double level_ = kWindowLevelNormal;
  std::shared_ptr<View> rootView_;
  std::unique_ptr<EventDispatcher> dispatcher_;
};

}  // namespace pf::ui
