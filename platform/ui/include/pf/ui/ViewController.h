#pragma once
// View controllers: a lazily loaded view (loadView, then viewDidLoad), the
// appearance hooks called in order by whoever shows or hides the view
// (will appear, did appear; will disappear, did disappear), layout hooks
// around the layout of a view made by the default loadView, rotation hooks,
// modal presentation (full screen, page sheet, or a 540 x 620 form sheet
// centred on the screen) with animation on the clock and a completion, and
// parent and child controllers. A controller's view answers the controller
// as its next responder; the controller answers the view's superview.
//
// Order of appearance calls whenever one controller's view replaces
// another's: old will disappear, new will appear, (animation), old did
// disappear, new did appear, completion.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pf/gfx/Geometry.h"
#include "pf/ui/Responder.h"
#include "pf/ui/UiTypes.h"

namespace pf::ui {

class NavigationController;
class NavigationItem;
class View;
class Window;

enum class ModalPresentationStyle : int { FullScreen = 0, PageSheet = 1, FormSheet = 2, CurrentContext = 3 };
enum class ModalTransitionStyle : int { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };

inline constexpr double kFormSheetWidth = 540;
inline constexpr double kFormSheetHeight = 620;
inline constexpr double kModalTransitionDuration = 0.3;

class ViewController : public Responder {
 public:
  ViewController();
  ~ViewController() override;

  // The view, loaded on first use.
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view);
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) {}
  virtual void viewDidAppear(bool animated) {}
  virtual void viewWillDisappear(bool animated) {}
  virtual void viewDidDisappear(bool animated) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  // Sends the appearance calls (containers use these for their children).
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  // Whether the view is on screen (between did appear and will disappear).
  bool isVisible() const { return appearance_ == 2; }

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  std::shared_ptr<NavigationItem> navigationItem();
  pf::gfx::Size contentSizeForViewInPopover() const { return popoverSize_; }
  void setContentSizeForViewInPopover(pf::gfx::Size s) { popoverSize_ = s; }
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated);

  // Rotation.
  virtual bool shouldAutorotateToInterfaceOrientation(int orientation) { return orientation == kOrientationPortrait; }
  // The orientation a full-screen presentation of this controller turns the
  // interface to when the controller does not accept the current one (see
  // presentViewController). kOrientationUnknown, the default: no preference;
  // the controller is shown in whatever orientation the interface has.
  virtual int preferredInterfaceOrientationForPresentation() const { return kOrientationUnknown; }
  virtual void willRotateToInterfaceOrientation(int orientation, double duration) {}
  virtual void willAnimateRotationToInterfaceOrientation(int orientation, double duration) {}
  virtual void didRotateFromInterfaceOrientation(int fromOrientation) {}
  int interfaceOrientation() const;

  // Containment.
  std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) {}
  virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) {}
  // The nearest navigation controller above.
  std::shared_ptr<NavigationController> navigationController() const;

  // Modal presentation.
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  // False when this controller's view is in no window or it already presents one.
  //
  // Orientation: a full-screen presentation of a controller that prefers an
  // orientation for presentation and does not accept the current one first
  // turns the interface, as a rotation the controllers already on screen
  // take part in (will rotate, will animate, did rotate; no agreement asked),
  // to its preferred orientation (or, when it does not accept that either,
  // the first of 1 to 4 it accepts). While it is up, rotations it does not
  // accept are refused; dismissing it turns the interface back to the
  // orientation it had before, the leaving controller taking no part.
  bool presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion = nullptr);
  bool presentModalViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    return presentViewController(controller, animated);
  }
  // Dismisses what this controller presents, or this controller when it was presented.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
  // Whether the keyboard stays up when a text input inside this presented
  // controller gives up the focus. A form sheet keeps it up.
  virtual bool disablesAutomaticKeyboardDismissal() const {
    return presentationStyle_ == ModalPresentationStyle::FormSheet;
  }
  void dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimated(animated); }
  // Where a presented controller's view goes in the window for a style.
  static pf::gfx::Rect frameForPresentationStyle(ModalPresentationStyle style, int orientation);

  // A window's root controller: its view fills the window's application
  // frame, and rotations of the application reach it.
  static void setRootViewController(const std::shared_ptr<Window>& window, const std::shared_ptr<ViewController>& vc);
  static std::shared_ptr<ViewController> rootViewController(const Window& window);
  // Rotates the application when the root controllers agree (and no
  // full-screen presented controller with a preferred orientation refuses):
  // will rotate, the new orientation, will animate, and did rotate after the
  // duration.
  static bool rotateToInterfaceOrientation(int orientation, double duration = 0.4);
  // The device turned (Ctrl+R on a desktop): the interface turns as above.
  // A turn the controllers refuse is kept as pending, and made by
  // attemptRotationToDeviceOrientation once they agree (a page that refuses
  // turns while it is busy calls it when it allows them again); any turn of
  // the interface, or the device turned back to where the interface is,
  // drops it. Whether the interface turned.
  static bool deviceDidTurnToOrientation(int orientation, double duration = 0.4);
  static bool attemptRotationToDeviceOrientation(double duration = 0.4);
  // The orientation the interface returns to when the presented controller
  // is dismissed; kOrientationUnknown when presenting it turned nothing.
  int orientationBeforePresentation() const { return orientationBeforePresentation_; }

  std::shared_ptr<Responder> nextResponder() const override;

 protected:
  // Forwards appearance calls to child controllers whose views are in this view.
  virtual bool shouldForwardAppearanceToChildren() const { return true; }
  void forwardRotation(int phase, int orientation, double duration);

 private:
  friend class NavigationController;
  std::shared_ptr<View> view_;
  std::string title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  pf::gfx::Size popoverSize_{320, 1100};
  bool editing_ = false;
  int appearance_ = 0;  // 0 gone, 1 appearing, 2 visible, 3 disappearing
  bool pendingAppearing_ = false;
  bool pendingAnimated_ = false;
  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  std::shared_ptr<View> dimmingView_;
  int orientationBeforePresentation_ = kOrientationUnknown;

  // forwardRotation leaving out one controller (and what it presents).
  void forwardRotationSkipping(int phase, int orientation, double duration, const ViewController* skip);
  // Places what this controller and those below it present for a new
  // orientation (`leaving` and what it presents are left alone).
  void placePresentedForOrientation(int orientation, const ViewController* leaving);
  // Turns the interface without asking the controllers to agree; `leaving`
  // (a controller on its way out) gets no rotation calls.
  static void turnInterfaceToOrientation(int orientation, double duration, const ViewController* leaving);
};

}  // namespace pf::ui
