// View controllers: loading, appearance, rotation, containment and modal presentation.
#include "pf/ui/ViewController.h"

#include <algorithm>
#include <utility>

#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/ui/Application.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/View.h"
#include "pf/ui/Window.h"

namespace pf::ui {

namespace {
// The colour of a sheet under pages that draw no background (the grouped tables' grey).
const pf::gfx::Color kSheetBackground = pf::gfx::Color::rgb255(215, 217, 223);
}  // namespace

using pf::gfx::Rect;

namespace {

// The view of the default loadView: it tells its controller about layout passes.
class ControllerView : public View {
 public:
  explicit ControllerView(const Rect& frame) : View(frame) {}
  void layoutSubviews() override {
    auto vc = std::dynamic_pointer_cast<ViewController>(viewController());
    if (vc) vc->viewWillLayoutSubviews();
    View::layoutSubviews();
    if (vc) vc->viewDidLayoutSubviews();
  }
};

struct RootEntry {
  std::weak_ptr<Window> window;
  std::shared_ptr<ViewController> controller;
};

// Never destroyed: a controller still a root when the process ends (its
// window gone without a new root, or the program ending without taking its
// screens down) would otherwise be destroyed among the static destructors,
// after the tables and shared objects its destructor reaches are gone.
std::vector<RootEntry>& roots() {
  static auto* r = new std::vector<RootEntry>;
  return *r;
}

// The orientation a full-screen presentation of `vc` needs, from `current`.
int orientationForPresenting(ViewController& vc, int current) {
  const int preferred = vc.preferredInterfaceOrientationForPresentation();
  if (preferred == kOrientationUnknown || vc.shouldAutorotateToInterfaceOrientation(current)) return current;
  if (preferred >= kOrientationPortrait && preferred <= kOrientationLandscapeLeft &&
      vc.shouldAutorotateToInterfaceOrientation(preferred))
    return preferred;
  for (int o = kOrientationPortrait; o <= kOrientationLandscapeLeft; ++o)
    if (vc.shouldAutorotateToInterfaceOrientation(o)) return o;
  return current;
}

}  // namespace

ViewController::ViewController() = default;
ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) view_ = std::make_shared<ControllerView>(Application::applicationFrame(interfaceOrientation()));
    view_->setViewController(std::static_pointer_cast<Responder>(shared_from_this()));
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  if (view_) view_->setViewController({});
  view_ = std::move(view);
  if (view_ && !weak_from_this().expired())
    view_->setViewController(std::static_pointer_cast<Responder>(shared_from_this()));
}

void ViewController::loadView() {
  setView(std::make_shared<ControllerView>(Application::applicationFrame(interfaceOrientation())));
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  auto keep = shared_from_this();
  pendingAppearing_ = appearing;
  pendingAnimated_ = animated;
  appearance_ = appearing ? 1 : 3;
  if (appearing) {
    view();
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  if (shouldForwardAppearanceToChildren())
    for (auto& c : std::vector<std::shared_ptr<ViewController>>(children_))
      if (c->isViewLoaded() && view_ && c->view_->isDescendantOfView(view_.get()))
        c->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
  if (appearance_ != 1 && appearance_ != 3) return;
  auto keep = shared_from_this();
  const bool appearing = appearance_ == 1;
  appearance_ = appearing ? 2 : 0;
  if (appearing)
    viewDidAppear(pendingAnimated_);
  else
    viewDidDisappear(pendingAnimated_);
  if (shouldForwardAppearanceToChildren())
    for (auto& c : std::vector<std::shared_ptr<ViewController>>(children_)) c->endAppearanceTransition();
}

void ViewController::setTitle(std::string title) {
  title_ = std::move(title);
  if (navigationItem_) navigationItem_->setTitle(title_);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
  return navigationItem_;
}

void ViewController::setEditing(bool editing, bool) { editing_ = editing; }

int ViewController::interfaceOrientation() const { return Application::sharedApplication().statusBarOrientation(); }

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this) return;
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  if (auto old = child->parentViewController()) {
    if (old == self) return;
    child->removeFromParentViewController();
  }
  child->willMoveToParentViewController(self);
  children_.push_back(child);
  child->parent_ = self;
}

void ViewController::removeFromParentViewController() {
  auto parent = parentViewController();
  if (!parent) return;
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  auto& c = parent->children_;
  c.erase(std::remove(c.begin(), c.end(), self), c.end());
  parent_.reset();
  didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  for (auto p = parentViewController(); p; p = p->parentViewController())
    if (auto n = std::dynamic_pointer_cast<NavigationController>(p)) return n;
  return nullptr;
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
  if (view_)
    if (auto s = view_->superview()) return s;
  if (auto p = parentViewController()) return p;
  return presentingViewController();
}

// --- Presentation ---

Rect ViewController::frameForPresentationStyle(ModalPresentationStyle style, int orientation) {
  const Rect app = Application::applicationFrame(orientation);
  switch (style) {
    case ModalPresentationStyle::FormSheet:
      return Rect(app.midX() - kFormSheetWidth / 2, app.midY() - kFormSheetHeight / 2, kFormSheetWidth,
                  kFormSheetHeight);
    case ModalPresentationStyle::PageSheet:
      return Rect(app.midX() - kScreenShortSide / 2, app.minY(), kScreenShortSide, app.size.height);
    default:
      return app;
  }
}

bool ViewController::presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                           std::function<void()> completion) {
  if (!vc || presented_ || vc->presentingViewController() || vc.get() == this) return false;
  auto window = isViewLoaded() ? view_->window() : nullptr;
  if (!window) return false;
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  const auto style = vc->presentationStyle_;
  // Typing goes on in what is presented or nowhere: an input of the screen
  // below gives up the focus, and its keyboard goes, before the controller
  // covers it (keys would otherwise go into a field no longer in sight).
  if (auto input = std::dynamic_pointer_cast<View>(Responder::currentFirstResponder());
      input && input->window() == window && !(vc->isViewLoaded() && input->isDescendantOfView(vc->view_.get())))
    input->resignFirstResponder();
  // The interface turns before the controller is linked in: it is laid out
  // in the orientation it accepts and takes no part in the turn.
  int turnedFrom = kOrientationUnknown;
  if (style == ModalPresentationStyle::FullScreen) {
    const int current = interfaceOrientation();
    const int needed = orientationForPresenting(*vc, current);
    if (needed != current) {
      turnInterfaceToOrientation(needed, 0, nullptr);
      turnedFrom = current;
    }
  }
  presented_ = vc;
  vc->presenting_ = self;
  vc->orientationBeforePresentation_ = turnedFrom;
  const bool covers = style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::CurrentContext;
  const Rect target = frameForPresentationStyle(style, interfaceOrientation());
  auto v = vc->view();
  if (!covers) {
    dimmingView_ = std::make_shared<View>(window->bounds());
    dimmingView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    dimmingView_->setBackgroundColor(pf::gfx::Color::black().withAlpha(0.4));
    window->addSubview(dimmingView_);
    // A sheet is a card of its own: a page without a background (an empty
    // list that shows only a placeholder) does not let the screen under the
    // sheet show through.
    if (!v->backgroundColor()) v->setBackgroundColor(kSheetBackground);
  }
  if (covers) beginAppearanceTransition(false, animated);
  vc->beginAppearanceTransition(true, animated);
  v->setFrame(target);
  window->addSubview(v);
  std::weak_ptr<ViewController> weakSelf = self, weakVc = vc;
  auto finish = [weakSelf, weakVc, covers, completion](bool) {
    auto me = weakSelf.lock();
    auto p = weakVc.lock();
    if (!me || !p) return;
    if (covers) me->endAppearanceTransition();
    p->endAppearanceTransition();
    if (completion) completion();
  };
  if (animated) {
    Rect start = target.offsetBy(0, window->bounds().size.height - target.minY());
    const Rect end = target;
    v->setFrame(start);
    View::animateWithDuration(kModalTransitionDuration, [v, end] { v->setFrame(end); }, finish);
  } else {
    finish(true);
  }
  return true;
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
  auto self = std::static_pointer_cast<ViewController>(shared_from_this());
  if (!presented_) {
    if (auto p = presentingViewController()) p->dismissViewControllerAnimated(animated, std::move(completion));
    return;
  }
  auto vc = presented_;
  // Whatever the presented controller presents goes first, at once.
  if (vc->presented_) vc->dismissViewControllerAnimated(false);
  // The interface goes back to the orientation it had before the
  // presentation turned it, before the controllers below reappear.
  if (const int back = std::exchange(vc->orientationBeforePresentation_, kOrientationUnknown);
      back != kOrientationUnknown && back != interfaceOrientation())
    turnInterfaceToOrientation(back, 0, vc.get());
  const auto style = vc->presentationStyle_;
  const bool covers = style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::CurrentContext;
  vc->beginAppearanceTransition(false, animated);
  if (covers) beginAppearanceTransition(true, animated);
  auto v = vc->view();
  std::weak_ptr<ViewController> weakSelf = self;
  auto finish = [weakSelf, vc, covers, completion](bool) {
    auto me = weakSelf.lock();
    vc->view()->removeFromSuperview();
    vc->presenting_.reset();
    if (me) {
      if (me->presented_ == vc) me->presented_.reset();
      if (me->dimmingView_) me->dimmingView_->removeFromSuperview();
      me->dimmingView_.reset();
    }
    vc->endAppearanceTransition();
    if (me && covers) me->endAppearanceTransition();
    // A keyboard the sheet kept up goes with it, unless a page below has
    // an input that types.
    Application::sharedApplication().keyboard().hideIfNothingTypes(true);
    if (completion) completion();
  };
  if (animated && v->window()) {
    const Rect end = v->frame().offsetBy(0, v->window()->bounds().size.height - v->frame().minY());
    View::animateWithDuration(kModalTransitionDuration, [v, end] { v->setFrame(end); }, finish);
  } else {
    finish(true);
  }
}

// --- Root controllers and rotation ---

void ViewController::setRootViewController(const std::shared_ptr<Window>& window,
                                           const std::shared_ptr<ViewController>& vc) {
  if (!window) return;
  auto& r = roots();
  r.erase(std::remove_if(r.begin(), r.end(), [&](const RootEntry& e) {
            auto w = e.window.lock();
            return !w || w == window;
          }),
          r.end());
  auto old = rootViewController(*window);
  if (old) old->beginAppearanceTransition(false, false);
  if (vc) vc->beginAppearanceTransition(true, false);
  window->setRootView(vc ? vc->view() : nullptr);
  if (old) old->endAppearanceTransition();
  if (vc) {
    r.push_back({window, vc});
    vc->endAppearanceTransition();
  }
}

std::shared_ptr<ViewController> ViewController::rootViewController(const Window& window) {
  for (auto& e : roots())
    if (e.window.lock().get() == &window) return e.controller;
  return nullptr;
}

void ViewController::forwardRotation(int phase, int orientation, double duration) {
  forwardRotationSkipping(phase, orientation, duration, nullptr);
}

void ViewController::forwardRotationSkipping(int phase, int orientation, double duration, const ViewController* skip) {
  if (this == skip) return;
  if (phase == 0) willRotateToInterfaceOrientation(orientation, duration);
  if (phase == 1) willAnimateRotationToInterfaceOrientation(orientation, duration);
  if (phase == 2) didRotateFromInterfaceOrientation(orientation);
  for (auto& c : std::vector<std::shared_ptr<ViewController>>(children_))
    c->forwardRotationSkipping(phase, orientation, duration, skip);
  if (presented_) presented_->forwardRotationSkipping(phase, orientation, duration, skip);
}

namespace {

std::vector<std::shared_ptr<ViewController>> liveRootControllers() {
  std::vector<std::shared_ptr<ViewController>> controllers;
  for (auto& e : roots())
    if (e.window.lock()) controllers.push_back(e.controller);
  return controllers;
}

// Whether a controller below `c` (a child or a presented one, at any depth)
// is presented full screen with a preferred orientation it does not accept
// `orientation` for.
bool presentedRefuses(const ViewController& c, int orientation) {
  if (auto p = c.presentedViewController()) {
    if (p->modalPresentationStyle() == ModalPresentationStyle::FullScreen &&
        p->preferredInterfaceOrientationForPresentation() != kOrientationUnknown &&
        !p->shouldAutorotateToInterfaceOrientation(orientation))
      return true;
    if (presentedRefuses(*p, orientation)) return true;
  }
  for (const auto& child : c.childViewControllers())
    if (presentedRefuses(*child, orientation)) return true;
  return false;
}

}  // namespace

void ViewController::turnInterfaceToOrientation(int orientation, double duration, const ViewController* leaving) {
  auto& app = Application::sharedApplication();
  const int old = app.statusBarOrientation();
  if (orientation < 1 || orientation > 4 || old == orientation) return;
  app.setPendingDeviceOrientation(kOrientationUnknown);
  const auto controllers = liveRootControllers();
  for (auto& c : controllers) c->forwardRotationSkipping(0, orientation, duration, leaving);
  app.setStatusBarOrientation(orientation, duration > 0);
  for (auto& c : controllers) {
    c->placePresentedForOrientation(orientation, leaving);
    c->forwardRotationSkipping(1, orientation, duration, leaving);
  }
  if (duration > 0) {
    // (Only rotations take time; `leaving` is null for them.)
    pf::core::RunLoop::main()->addTimer(pf::core::Timer::create(duration, false, [controllers, old](pf::core::Timer&) {
      for (auto& c : controllers) c->forwardRotation(2, old, 0);
    }));
  } else {
    for (auto& c : controllers) c->forwardRotationSkipping(2, old, 0, leaving);
  }
}

// Whatever this controller or one below it (a child, at any depth)
// presents is placed again for the new orientation, as the root views are:
// the sheet where its style puts it, the dimming view over the whole window;
// and so on for what the presented controllers present in turn.
void ViewController::placePresentedForOrientation(int orientation, const ViewController* leaving) {
  for (auto& c : std::vector<std::shared_ptr<ViewController>>(children_))
    c->placePresentedForOrientation(orientation, leaving);
  auto p = presented_;
  if (!p || p.get() == leaving) return;
  if (dimmingView_)
    if (auto window = dimmingView_->window()) dimmingView_->setFrame(window->bounds());
  if (p->isViewLoaded() && p->view()->window())
    p->view()->setFrame(frameForPresentationStyle(p->presentationStyle_, orientation));
  p->placePresentedForOrientation(orientation, leaving);
}

bool ViewController::rotateToInterfaceOrientation(int orientation, double duration) {
  if (orientation < 1 || orientation > 4) return false;
  auto& app = Application::sharedApplication();
  if (app.statusBarOrientation() == orientation) return false;
  const auto controllers = liveRootControllers();
  if (controllers.empty()) return false;
  for (auto& c : controllers)
    if (!c->shouldAutorotateToInterfaceOrientation(orientation) || presentedRefuses(*c, orientation)) return false;
  turnInterfaceToOrientation(orientation, duration, nullptr);
  return true;
}

bool ViewController::deviceDidTurnToOrientation(int orientation, double duration) {
  if (orientation < 1 || orientation > 4) return false;
  auto& app = Application::sharedApplication();
  app.setPendingDeviceOrientation(orientation == app.statusBarOrientation() ? kOrientationUnknown : orientation);
  return attemptRotationToDeviceOrientation(duration);
}

bool ViewController::attemptRotationToDeviceOrientation(double duration) {
  auto& app = Application::sharedApplication();
  const int pending = app.pendingDeviceOrientation();
  if (pending == kOrientationUnknown) return false;
  if (pending == app.statusBarOrientation()) {
    app.setPendingDeviceOrientation(kOrientationUnknown);
    return false;
  }
  return rotateToInterfaceOrientation(pending, duration);
}

}  // namespace pf::ui
