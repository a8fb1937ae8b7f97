#pragma once
// The push and pop of full-screen pages: a move-in (push) or reveal (pop)
// transition of the navigation controller's view over 0.5 seconds, its side
// following the status-bar orientation, in place of the controller's own
// slide.

#include <memory>

namespace pf::ui {
class NavigationController;
class Transition;
class ViewController;
}  // namespace pf::ui

class UINavigationControllerCustomAnimation {
 public:
  static constexpr double kDuration = 0.5;

  // Move-in: portrait from the right, upside down from the left, landscape
  // right (3) from the top, landscape left (4) from the bottom; no side for
  // other values.
  static std::shared_ptr<pf::ui::Transition> pushTransition(int orientation);
  // Reveal with the opposite sides.
  static std::shared_ptr<pf::ui::Transition> popTransition(int orientation);

  // Adds the transition for the application's orientation to the
  // controller's view and pushes or pops without the controller's animation.
  static void pushViewControllerCustomAnimated(pf::ui::NavigationController& navigation,
                                               const std::shared_ptr<pf::ui::ViewController>& controller);
  static std::shared_ptr<pf::ui::ViewController> popViewControllerCustomAnimated(
      pf::ui::NavigationController& navigation);
};
