#pragma once
// A navigation controller: a stack of controllers shown one at a time below
// a navigation bar that mirrors their navigation items. Push, pop, pop to a
// controller or to the root, and replacing the stack each run one
// transition: the default slides the views horizontally on the clock; a
// delegate may supply an animator of its own. The delegate hears will show
// before and did show after each transition; an operation asked for while a
// transition runs first finishes that transition.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pf/ui/ViewController.h"

namespace pf::ui {

class NavigationBar;
class NavigationController;
class Toolbar;
class View;

enum class NavigationOperation : int { None = 0, Push = 1, Pop = 2 };

// What an animator works with: move `toView` in (it is already in the
// container at its final frame) and `fromView` out, then call completeTransition.
class NavigationTransitionContext {
 public:
  virtual ~NavigationTransitionContext();
  virtual std::shared_ptr<View> containerView() const = 0;
  virtual std::shared_ptr<View> fromView() const = 0;
  virtual std::shared_ptr<View> toView() const = 0;
  virtual NavigationOperation operation() const = 0;
  virtual bool isAnimated() const = 0;
  virtual void completeTransition(bool finished) = 0;
};

class NavigationTransitionAnimator {
 public:
  virtual ~NavigationTransitionAnimator();
  virtual double transitionDuration() const { return 0.3; }
  virtual void animateTransition(const std::shared_ptr<NavigationTransitionContext>& context) = 0;
};

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate();
  virtual void willShowViewController(NavigationController& nc, ViewController& vc, bool animated) {}
  virtual void didShowViewController(NavigationController& nc, ViewController& vc, bool animated) {}
  // An animator for the transition (null: the default slide).
  virtual std::shared_ptr<NavigationTransitionAnimator> animatorForOperation(NavigationController& nc,
                                                                             NavigationOperation op,
                                                                             ViewController& from,
                                                                             ViewController& to) {
    return nullptr;
  }
};

class NavigationController : public ViewController {
 public:
  static constexpr double kTransitionDuration = 0.3;
  static std::shared_ptr<NavigationController> create(std::shared_ptr<ViewController> root);
  NavigationController();
  ~NavigationController() override;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
  std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  // The presented controller of the top one, else the top one.
  std::shared_ptr<ViewController> visibleViewController() const;
  void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated);
  // Null (or empty) when there is nothing to pop.
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& vc,
                                                                    bool animated);

  // The keyboard question for every navigation controller of the process:
  // unset, each answers as any controller does; set, each gives this answer.
  static void setKeyboardDismissalAnswer(std::optional<bool> disables);
  bool disablesAutomaticKeyboardDismissal() const override;

  std::shared_ptr<NavigationBar> navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  std::shared_ptr<Toolbar> toolbar();
  bool isToolbarHidden() const { return toolbarHidden_; }
  void setToolbarHidden(bool hidden, bool animated = false);

  std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }

  // Whether a transition is running, and finishing it at once.
  bool isTransitioning() const { return transition_ != nullptr; }
  void finishTransition();

  void loadView() override;
  void viewWillLayoutSubviews() override;
  bool shouldAutorotateToInterfaceOrientation(int orientation) override;

 private:
  struct Transition;
  void transitionTo(std::vector<std::shared_ptr<ViewController>> stack, NavigationOperation op, bool animated);
  pf::gfx::Rect contentFrame() const;
  void syncBar();
  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<Toolbar> toolbar_;
  bool barHidden_ = false;
  bool toolbarHidden_ = true;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  std::shared_ptr<Transition> transition_;
};

}  // namespace pf::ui
