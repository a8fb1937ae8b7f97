// Navigation controllers: the stack, the bar and the transitions.
#include "pf/ui/NavigationController.h"

#include <atomic>

#include <algorithm>

#include "pf/ui/Application.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/View.h"

namespace pf::ui {

using pf::gfx::Rect;

// Keeps a stack of view controllers, shows the last one between the two bars and moves from one
// top page to the next. Pushes, pops and setViewControllers() each compute a new stack and hand it
// to transitionTo(), which updates parents, bar items and views. One transition_ is current at a
// time, and a new change completes the old one first. On screen, completeTransition() ends the
// appearance calls, removes the old view and detaches a popped controller; a delegate's animator
// has to call it itself.
NavigationTransitionContext::~NavigationTransitionContext() = default;
NavigationTransitionAnimator::~NavigationTransitionAnimator() = default;
NavigationControllerDelegate::~NavigationControllerDelegate() = default;

// Serves both as the context an animator sees and as the record of what completion has to tidy up.
// It holds the two pages strongly, so a popped one lives until the end, but the navigation
// controller weakly, because that one owns the transition.
struct NavigationController::Transition : NavigationTransitionContext {
  std::weak_ptr<NavigationController> nc;
  std::shared_ptr<ViewController> from, to;
  NavigationOperation op = NavigationOperation::None;
  bool animated = false;
  bool done = false;
  bool removeFrom = false;  // the old top left the stack
  std::shared_ptr<View> containerView() const override {
    auto n = nc.lock();
    return n ? n->view() : nullptr;
  }
  std::shared_ptr<View> fromView() const override { return from ? from->view() : nullptr; }
  std::shared_ptr<View> toView() const override { return to ? to->view() : nullptr; }
  NavigationOperation operation() const override { return op; }
  bool isAnimated() const override { return animated; }
  // The argument is ignored: a transition cut short still ends with the new page in place.
  void completeTransition(bool) override {
    // Runs once. When a new change completes the transition early, the animation's own completion
    // still arrives later and must do nothing.
    if (done) return;
    done = true;
    auto n = nc.lock();
    if (from && from != to) {
      // A view that has meanwhile been put under another parent is left there.
      if (from->isViewLoaded() && n && from->view()->superview() == n->view()) from->view()->removeFromSuperview();
      from->endAppearanceTransition();
      if (removeFrom) from->removeFromParentViewController();
    }
    if (to) {
      // Layout leaves the top page alone during a transition, so the final frame is computed anew
      // in case the bounds or the bars changed.
      if (n) to->view()->setFrame(n->contentFrame());
      to->endAppearanceTransition();
    }
    // With the navigation controller gone, the pages still got their closing calls above; only the
    // bookkeeping and the delegate are skipped.
    if (!n) return;
    if (n->transition_.get() == this) n->transition_.reset();
    if (to)
      if (auto d = n->delegate()) d->didShowViewController(*n, *to, animated);
    // Another page shown: a keyboard left up for an input of the page that
    // went goes, unless the new page has an input that types.
    if (from != to) Application::sharedApplication().keyboard().hideIfNothingTypes(true);
  }
};

// The root is set after construction because transitionTo() calls shared_from_this().
std::shared_ptr<NavigationController> NavigationController::create(std::shared_ptr<ViewController> root) {
  auto nc = std::make_shared<NavigationController>();
  if (root) nc->setViewControllers({std::move(root)}, false);
  return nc;
}

NavigationController::NavigationController() = default;
NavigationController::~NavigationController() = default;

// A controller presented by this one wins over one presented by the top page; without either it is
// the top page, or null for an empty stack.
std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (auto p = presentedViewController()) return p;
  if (top && top->presentedViewController()) return top->presentedViewController();
  return top;
}

namespace {
// One answer for all navigation controllers in the process.
std::atomic<int> gKeyboardDismissalAnswer{-1};  // -1 unset, 0 no, 1 yes
}  // namespace

// An empty optional withdraws the answer, and the base class decides again.
void NavigationController::setKeyboardDismissalAnswer(std::optional<bool> disables) {
  gKeyboardDismissalAnswer = disables ? (*disables ? 1 : 0) : -1;
}

bool NavigationController::disablesAutomaticKeyboardDismissal() const {
  // Loaded once, so both tests below see the same value.
  const int answer = gKeyboardDismissalAnswer.load();
  return answer < 0 ? ViewController::disablesAutomaticKeyboardDismissal() : answer == 1;
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
  if (!bar_) {
    bar_ = std::make_shared<NavigationBar>();
    // The bar belongs to this controller, so its back handler must not hold the controller
    // strongly.
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    bar_->setBackHandler([weak] {
      if (auto nc = weak.lock()) nc->popViewControllerAnimated(true);
    });
  }
  return bar_;
}

std::shared_ptr<Toolbar> NavigationController::toolbar() {
  if (!toolbar_) toolbar_ = std::make_shared<Toolbar>();
  return toolbar_;
}

void NavigationController::loadView() {
  ViewController::loadView();
  auto v = view();
  // viewWillLayoutSubviews() places the bars and the top page by hand; automatic resizing would
  // compete with it.
  v->setAutoresizesSubviews(false);
  v->setClipsToBounds(true);
  navigationBar()->setAutoresizingMask(kAutoresizingFlexibleWidth);
  v->addSubview(bar_);
  bar_->setHidden(barHidden_);
  v->addSubview(toolbar());
  toolbar_->setHidden(toolbarHidden_);
  viewWillLayoutSubviews();
  if (auto top = topViewController()) {
    top->view()->setFrame(contentFrame());
    // Index 0 puts the page beneath both bars.
    v->insertSubviewAt(top->view(), 0);
  }
  syncBar();
}

// The area the bars leave free. If both were 44 high, bounds of 320 by 480 would give a page at y
// 44 with height 392. Hidden bars take no room, and the height never drops below 0.
Rect NavigationController::contentFrame() const {
  if (!isViewLoaded()) return Rect();
  const Rect b = view_->bounds();
  double top = barHidden_ ? 0 : NavigationBar::kHeight;
  double bottom = toolbarHidden_ ? 0 : Toolbar::kHeight;
  return Rect(b.minX(), b.minY() + top, b.size.width, std::max(0.0, b.size.height - top - bottom));
}

void NavigationController::viewWillLayoutSubviews() {
  if (!isViewLoaded()) return;
  const Rect b = view_->bounds();
  if (bar_) bar_->setFrame(Rect(b.minX(), b.minY(), b.size.width, NavigationBar::kHeight));
  if (toolbar_) toolbar_->setFrame(Rect(b.minX(), b.maxY() - Toolbar::kHeight, b.size.width, Toolbar::kHeight));
  // During a transition the top page's frame is being animated, so it is left alone until
  // completion sets it.
  if (auto top = topViewController(); top && top->isViewLoaded() && !transition_) top->view()->setFrame(contentFrame());
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(int orientation) {
  auto top = topViewController();
  return top ? top->shouldAutorotateToInterfaceOrientation(orientation)
             : ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  // The flag is set first because contentFrame() reads it when the layout below resizes the page.
  barHidden_ = hidden;
  if (bar_) bar_->setHidden(hidden);
  viewWillLayoutSubviews();
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
  toolbarHidden_ = hidden;
  if (toolbar_) toolbar_->setHidden(hidden);
  viewWillLayoutSubviews();
}

// Rebuilds the bar's items from the whole stack, so they match it after a change of any depth.
void NavigationController::syncBar() {
  std::vector<std::shared_ptr<NavigationItem>> items;
  for (auto& vc : stack_) items.push_back(vc->navigationItem());
  navigationBar()->setItems(std::move(items));
}

void NavigationController::finishTransition() {
  // The local copy keeps the transition alive while completeTransition() clears transition_.
  if (auto t = transition_) t->completeTransition(true);
}

// Replaces the stack and brings parents, bar and views in line with it. Controllers that leave are
// told before the change; the old top page is detached only when its transition ends, the others
// at once.
void NavigationController::transitionTo(std::vector<std::shared_ptr<ViewController>> stack, NavigationOperation op,
                                        bool animated) {
  // Comes first, so that the previous page is fully removed before the next one is inserted.
  finishTransition();
  auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
  auto from = topViewController();
  // Children follow the stack.
  for (auto& vc : stack_)
    if (std::find(stack.begin(), stack.end(), vc) == stack.end()) {
      vc->willMoveToParentViewController(nullptr);
    }
  // Controllers that stay already have this parent and are not added again.
  for (auto& vc : stack)
    if (vc->parentViewController() != self) addChildViewController(vc);
  auto oldStack = std::move(stack_);
  stack_ = std::move(stack);
  auto to = topViewController();
  syncBar();
  // The old top is left out: its view may still have to slide away.
  for (auto& vc : oldStack)
    if (std::find(stack_.begin(), stack_.end(), vc) == stack_.end() && vc != from) vc->removeFromParentViewController();
  // The same page stays on top, so only controllers below it changed, and they are dealt with by
  // now.
  if (from == to) return;
  const bool onScreen = isViewLoaded() && view_->window() && appearance_ != 0;
  // No view exists to move yet; loadView() will insert whichever page is on top then.
  if (!isViewLoaded()) {
    if (from && from != to && std::find(stack_.begin(), stack_.end(), from) == stack_.end())
      from->removeFromParentViewController();
    return;
  }
  if (to)
    if (auto d = delegate()) d->willShowViewController(*this, *to, animated);
  auto t = std::make_shared<Transition>();
  t->nc = self;
  t->from = from;
  t->to = to;
  t->op = op;
  t->animated = animated && onScreen;
  // Set before any frame changes, so a layout pass meanwhile does not move the new page.
  transition_ = t;
  if (onScreen) {
    if (from) from->beginAppearanceTransition(false, t->animated);
    if (to) to->beginAppearanceTransition(true, t->animated);
  }
  const Rect frame = contentFrame();
  if (to) {
    to->view()->setFrame(frame);
    // Above the outgoing page but still below the bars.
    if (from && from->isViewLoaded() && from->view()->superview() == view_)
      view_->insertSubviewAbove(to->view(), from->view());
    else
      view_->insertSubviewAt(to->view(), 0);
  }
  const bool removedFrom = from && std::find(stack_.begin(), stack_.end(), from) == stack_.end();
  t->removeFrom = removedFrom;
  auto finish = [t](bool finished) { t->completeTransition(finished); };
  // completeTransition() is bypassed here, because no appearance transition was begun that it
  // could end.
  if (!onScreen) {
    // Off screen there is nothing to show: the views change places at once.
    t->done = true;
    transition_.reset();
    if (from && from->isViewLoaded() && from->view()->superview() == view_) from->view()->removeFromSuperview();
    if (removedFrom) from->removeFromParentViewController();
    return;
  }
  std::shared_ptr<NavigationTransitionAnimator> animator;
  if (t->animated && from && to)
    if (auto d = delegate()) animator = d->animatorForOperation(*this, op, *from, *to);
  if (animator) {
    // The animator ends the transition itself.
    animator->animateTransition(t);
    return;
  }
  // With one side missing there is nothing to slide against, so the change completes at once.
  if (!t->animated || !from || !to) {
    finish(true);
    return;
  }
  const double w = frame.size.width;
  const bool push = op != NavigationOperation::Pop;
  auto fromView = from->view();
  auto toView = to->view();
  // On a push with a width of 320 the new page slides from x 320 to 0 while the old one goes from
  // 0 to -320; a pop mirrors both.
  toView->setFrame(frame.offsetBy(push ? w : -w, 0));
  View::animateWithDuration(kTransitionDuration, [=] {
    toView->setFrame(frame);
    fromView->setFrame(frame.offsetBy(push ? -w : w, 0));
  }, finish);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  std::vector<std::shared_ptr<ViewController>> clean;
  // Nulls are dropped and of duplicates the first is kept, since a controller can stand in the
  // stack only once.
  for (auto& c : controllers)
    if (c && std::find(clean.begin(), clean.end(), c) == clean.end()) clean.push_back(c);
  // Chooses the direction of the slide. From A, B, C to A, B the stack shrinks and B was already
  // there, so it is a pop; from A, B to A, X the size is equal but X is new, so it is a push.
  const bool grows = clean.size() > stack_.size() || stack_.empty() ||
                     std::find(stack_.begin(), stack_.end(), clean.empty() ? nullptr : clean.back()) == stack_.end();
  transitionTo(std::move(clean), grows ? NavigationOperation::Push : NavigationOperation::Pop, animated);
}

// Ignores null, a controller already in the stack and this controller itself.
void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated) {
  if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end() || vc.get() == this) return;
  auto stack = stack_;
  stack.push_back(vc);
  transitionTo(std::move(stack), NavigationOperation::Push, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  // Done before the stack is read, because completion calls the delegate, which may change it.
  finishTransition();
  // The root page cannot be popped.
  if (stack_.size() < 2) return nullptr;
  auto popped = stack_.back();
  auto stack = stack_;
  stack.pop_back();
  transitionTo(std::move(stack), NavigationOperation::Pop, animated);
  return popped;
}

// Returns the removed controllers from the lowest to the former top: going to B in A, B, C, D
// leaves A, B and returns C, D. The result is empty if vc is already on top or not in the stack.
std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& vc, bool animated) {
  finishTransition();
  auto it = std::find(stack_.begin(), stack_.end(), vc);
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  std::vector<std::shared_ptr<ViewController>> stack(stack_.begin(), it + 1);
  transitionTo(std::move(stack), NavigationOperation::Pop, animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  // front() needs a non-empty stack; a lone root passes this test and yields an empty result
  // below.
  if (stack_.empty()) return {};
  return popToViewController(stack_.front(), animated);
}

}  // namespace pf::ui
