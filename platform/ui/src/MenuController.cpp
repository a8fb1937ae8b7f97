// The edit menu: buttons for the actions the first responder's chain takes,
// a callout above (or below) the target rectangle, fades on the clock.
#include "pf/ui/MenuController.h"

#include <algorithm>
#include <cmath>

#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizer.h"
#include "pf/ui/Label.h"
#include "pf/ui/Responder.h"
#include "pf/ui/Touch.h"
#include "pf/ui/Window.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// Shows an edit menu whose buttons are the actions the first responder's chain accepts at that
// moment. show() collects the entries and announces the menu, build() lays out the callout in the
// target view's window, and a tap runs through tapped(), which starts hiding before it performs
// the action. visible_ tells whether the menu counts as shown, while view_ can outlast it during a
// fade. generation_ rises when the menu is shown, hidden or reset, so the end of an outdated fade
// is ignored. The target view must be in a window before showing, else show() does nothing.
ActionResponder::~ActionResponder() = default;

// Climbs from the given responder and returns the first one that both implements ActionResponder
// and accepts the action. A null start, or a chain where nobody accepts, gives null.
std::shared_ptr<Responder> targetForAction(const std::shared_ptr<Responder>& from, const std::string& action,
                                           const pf::core::Object* sender) {
  for (auto r = from; r; r = r->nextResponder()) {
    auto* ar = dynamic_cast<ActionResponder*>(r.get());
    if (ar && ar->canPerformAction(action, sender)) return r;
  }
  return nullptr;
}

MenuItem::MenuItem(std::string title, std::string action) : title_(std::move(title)), action_(std::move(action)) {}
MenuItem::~MenuItem() = default;

namespace {

constexpr double kButtonPadding = 12;
constexpr double kScreenMargin = 4;
constexpr double kFontSize = 15;
const Color kBubble = Color::rgb255(30, 30, 30, 0.92);

// The slot is handed out by reference so that resetShared() can empty it and the next request
// creates a fresh controller.
std::shared_ptr<MenuController>& sharedMenuControllerSlot() {
  static std::shared_ptr<MenuController> shared;
  return shared;
}

// The callout: a dark rounded bubble with an arrow towards the target.
class MenuView : public View {
 public:
  MenuView(const Rect& frame, bool down, double arrowX) : View(frame), down_(down), arrowX_(arrowX) {
    // The rounded corners and the strip beside the arrow stay unpainted, so what lies behind must
    // show through.
    setOpaque(false);
  }
  void drawRect(pf::gfx::BitmapContext& ctx, const Rect&) override {
    const Rect b = bounds();
    const double a = MenuController::kArrowHeight;
    // The frame covers bubble and arrow together: the bubble leaves a strip of height a free, at
    // the bottom when the arrow points down and at the top when it points up.
    const Rect bubble(b.minX(), down_ ? b.minY() : b.minY() + a, b.size.width, b.size.height - a);
    ctx.setFillColor(kBubble);
    ctx.beginPath();
    ctx.addRoundedRect(bubble, 6);
    ctx.fillPath();
    ctx.beginPath();
    if (down_) {
      ctx.moveTo(arrowX_ - a, bubble.maxY());
      ctx.lineTo(arrowX_, bubble.maxY() + a);
      ctx.lineTo(arrowX_ + a, bubble.maxY());
    } else {
      ctx.moveTo(arrowX_ - a, bubble.minY());
      ctx.lineTo(arrowX_, bubble.minY() - a);
      ctx.lineTo(arrowX_ + a, bubble.minY());
    }
    ctx.closePath();
    ctx.fillPath();
  }

 private:
  bool down_;
  // Measured in this view's own coordinates; build() subtracts the view's x from the target's
  // middle.
  double arrowX_;
};

// Watches the window's touches while the menu shows: one that begins
// outside the menu hides it. It never recognises, so the touch goes on as usual.
class OutsideTouchWatcher : public GestureRecognizer {
 public:
  // Weak because the controller owns the watcher; a strong pointer would tie the two in a cycle.
  std::weak_ptr<MenuController> menu;
  void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event&) override {
    auto m = menu.lock();
    if (m && m->isMenuVisible()) {
      auto v = m->menuView();
      // One touch outside is enough to hide the menu, and a missing menu view counts as outside.
      const bool outside = std::any_of(touches.begin(), touches.end(), [&](const std::shared_ptr<Touch>& t) {
        return !v || !v->pointInside(t->locationInView(v.get()), nullptr);
      });
      if (outside) m->setMenuVisible(false, true);
    }
    setState(GestureState::Failed);
  }
};

}  // namespace

std::shared_ptr<MenuController> MenuController::sharedMenuController() {
  auto& s = sharedMenuControllerSlot();
  if (!s) s = std::make_shared<MenuController>();
  return s;
}

// Drops the shared menu without posting notifications. Raising the generation first makes the
// completion of a running fade return early, and the watcher is taken off its window here because
// the window would otherwise keep it.
void MenuController::resetShared() {
  auto& s = sharedMenuControllerSlot();
  if (s) {
    ++*s->generation_;
    s->visible_ = false;
    s->removeView();
    if (s->watcher_)
      if (auto v = s->watcher_->view()) v->removeGestureRecognizer(s->watcher_);
  }
  s.reset();
}

// The counter lives in a shared_ptr so that animation completions can watch it through a weak
// pointer.
MenuController::MenuController() : generation_(std::make_shared<unsigned>(0)) {}
// The orientation observer was registered under this pointer, so the same key removes it.
MenuController::~MenuController() { pf::core::NotificationCenter::defaultCenter().removeObserver(this); }

// Registers once, on the first show: shared_from_this() needs a shared_ptr that already owns the
// controller, which the constructor cannot offer.
void MenuController::observeTurns() {
  if (observingTurns_) return;
  observingTurns_ = true;
  // A turn lays the target out anew (a reflowed text, a moved row): the
  // place the menu points at is gone, so the menu goes when the turn begins,
  // with its usual notifications; its owner shows it again if it wishes.
  std::weak_ptr<MenuController> weak = std::static_pointer_cast<MenuController>(shared_from_this());
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kApplicationWillChangeStatusBarOrientationNotification, [weak](const pf::core::Notification&) {
        if (auto m = weak.lock()) m->hide(false);
      });
}

// The English title doubles as the lookup key; an action outside the table gets an empty title.
std::string MenuController::titleForStandardAction(const std::string& action) {
  static const std::pair<const char*, const char*> kTitles[] = {
      {kActionCut, "Cut"},       {kActionCopy, "Copy"},           {kActionPaste, "Paste"},
      {kActionSelect, "Select"}, {kActionSelectAll, "Select All"}, {kActionDelete, "Delete"},
  };
  for (auto& [a, t] : kTitles)
    if (action == a) return pf::core::Bundle::mainBundle()->localizedStringForKey(t, t);
  return {};
}

// Only stores the place, with the rectangle in the view's own coordinates. A menu already showing
// moves when update() or another show rebuilds it.
void MenuController::setTargetRect(const Rect& rect, const std::shared_ptr<View>& view) {
  targetRect_ = rect;
  targetView_ = view;
}

// Standard actions come first in a fixed order, then the custom items in theirs, each kept only if
// the chain has a taker. Without a first responder the list is empty.
std::vector<MenuController::Entry> MenuController::entries() const {
  std::vector<Entry> out;
  auto first = Responder::currentFirstResponder();
  if (!first) return out;
  for (const char* a : {kActionCut, kActionCopy, kActionPaste, kActionSelect, kActionSelectAll, kActionDelete})
    if (targetForAction(first, a, this)) out.push_back(Entry{titleForStandardAction(a), a});
  for (auto& item : items_)
    if (item && targetForAction(first, item->action(), this)) out.push_back(Entry{item->title(), item->action()});
  return out;
}

// actions_ mirrors the buttons of view_, so both are dropped together.
void MenuController::removeView() {
  if (view_) view_->removeFromSuperview();
  view_.reset();
  actions_.clear();
}

bool MenuController::build(const std::vector<Entry>& entries) {
  auto target = targetView_.lock();
  auto window = target ? target->window() : nullptr;
  // Checked before removeView(), so a failed build leaves the old callout in place for the caller
  // to hide.
  if (!window || entries.empty()) return false;
  removeView();
  auto font = pf::gfx::Font::systemFont(kFontSize);
  std::vector<double> widths;
  double total = 0;
  for (auto& e : entries) {
    // Rounding up keeps the title from being cut by a fraction: a text 31.2 wide gives 32 + 24 =
    // 56.
    widths.push_back(std::ceil(pf::gfx::sizeWithFont(e.title, *font).width) + 2 * kButtonPadding);
    total += widths.back();
  }
  const Rect wb = window->bounds();
  // The callout becomes a subview of the window, so the target is converted to window coordinates.
  const Rect t = target->convertRectToView(targetRect_, window.get());
  const double h = kHeight + kArrowHeight;
  total = std::min(total, wb.size.width - 2 * kScreenMargin);
  // Centres the callout on the target but keeps it inside the margins. In a window 320 wide, a
  // callout of 120 for a target centred at 20 would start at -40 and is moved to 4. The inner max
  // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
  const double x = std::clamp(t.midX() - total / 2, wb.minX() + kScreenMargin,
                              std::max(wb.minX() + kScreenMargin, wb.maxX() - kScreenMargin - total));
  // Above the target when there is room below the status bar, else below it.
  pointsDown_ = t.minY() - h >= wb.minY() + kStatusBarHeight;
  // h includes the arrow, so its tip touches the target's edge on either side.
  const double y = pointsDown_ ? t.minY() - h : t.maxY();
  // The arrow follows the target's middle even when the callout was shifted, yet stays clear of
  // the rounded corners.
  const double arrowX = std::clamp(t.midX() - x, kArrowHeight + 4, std::max(kArrowHeight + 4, total - kArrowHeight - 4));
  auto view = std::make_shared<MenuView>(Rect(x, y, total, h), pointsDown_, arrowX);
  std::weak_ptr<MenuController> weak = std::static_pointer_cast<MenuController>(shared_from_this());
  double bx = 0;
  const double by = pointsDown_ ? 0 : kArrowHeight;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto button = std::make_shared<Button>(Rect(bx, by, widths[i], kHeight));
    button->setTitle(entries[i].title, kControlStateNormal);
    button->setTitleColor(Color::white(), kControlStateNormal);
    button->titleLabel()->setFont(font);
    // The handler outlives the entries passed in, so it gets its own copy of the action and only a
    // weak controller, which itself owns the view and its buttons.
    const std::string action = entries[i].action;
    button->addAction(
        [weak, action](Control&, const Event*) {
          if (auto m = weak.lock()) m->tapped(action);
        },
        kControlEventTouchUpInside);
    view->addSubview(button);
    actions_.push_back(action);
    bx += widths[i];
  }
  window->addSubview(view);
  view_ = view;
  // Rebuilding in the same window keeps the watcher; a new window gets a new one, and the old is
  // detached first so that it stops reacting there.
  if (window_.lock() != window) {
    if (watcher_)
      if (auto v = watcher_->view()) v->removeGestureRecognizer(watcher_);
    auto watcher = std::make_shared<OutsideTouchWatcher>();
    watcher->menu = weak;
    watcher->setCancelsTouchesInView(false);
    watcher_ = watcher;
    window->addGestureRecognizer(watcher_);
    window_ = window;
  }
  return true;
}

void MenuController::setMenuVisible(bool visible, bool animated) {
  if (visible)
    show(animated);
  else
    hide(animated);
}

// Rebuilds a visible menu in place without show notifications, carrying the old view's alpha over
// to the new one. If no action or window is left, the menu is hidden instead.
void MenuController::update() {
  if (!visible_) return;
  const double alpha = view_ ? view_->alpha() : 1;
  if (!build(entries())) {
    hide(false);
    return;
  }
  view_->setAlpha(alpha);
}

void MenuController::show(bool animated) {
  if (visible_) {
    update();
    return;
  }
  auto list = entries();
  auto target = targetView_.lock();
  // Tested before the will-show notification, so an empty menu announces nothing.
  if (list.empty() || !target || !target->window()) return;
  // Observers may drop the shared controller while it is still working; this reference holds it
  // until the method returns.
  auto keep = shared_from_this();
  observeTurns();
  auto& nc = pf::core::NotificationCenter::defaultCenter();
  nc.post(kMenuControllerWillShowMenuNotification, pf::core::Value(keep));
  // Observers have just run and may have moved the target out of its window, so build() looks it
  // up again.
  if (!build(list)) return;
  visible_ = true;
  const unsigned gen = ++*generation_;
  std::weak_ptr<unsigned> token = generation_;
  std::weak_ptr<pf::core::Object> weak = keep;
  // Posts did-show only if nothing has changed since. From a counter of 0, show takes 1; a hide
  // during the fade makes it 2, and this completion finds 2 instead of 1 and stays silent.
  auto done = [token, gen, weak](bool) {
    auto g = token.lock();
    auto self = weak.lock();
    if (g && self && *g == gen)
      pf::core::NotificationCenter::defaultCenter().post(kMenuControllerDidShowMenuNotification,
                                                         pf::core::Value(self));
  };
  if (animated && View::areAnimationsEnabled()) {
    // A local copy keeps the animation on this view even if update() replaces view_ meanwhile.
    auto view = view_;
    view->setAlpha(0);
    View::animateWithDuration(kFadeDuration, [view] { view->setAlpha(1); }, done);
  } else {
    done(true);
  }
}

void MenuController::hide(bool animated) {
  if (!visible_) return;
  // Cleared before observers run, so a nested hide() returns at once and does not post twice.
  visible_ = false;
  auto keep = shared_from_this();
  pf::core::NotificationCenter::defaultCenter().post(kMenuControllerWillHideMenuNotification, pf::core::Value(keep));
  const unsigned gen = ++*generation_;
  std::weak_ptr<unsigned> token = generation_;
  std::weak_ptr<MenuController> weak = std::static_pointer_cast<MenuController>(keep);
  auto view = view_;
  auto done = [token, gen, weak, view](bool) {
    auto g = token.lock();
    auto self = weak.lock();
    // A show during the fade has already removed the old view in build() and raised the
    // generation, so the late completion stops here.
    if (!g || !self || *g != gen) return;
    if (view) view->removeFromSuperview();
    if (self->view_ == view) {
      self->view_.reset();
      self->actions_.clear();
    }
    pf::core::NotificationCenter::defaultCenter().post(kMenuControllerDidHideMenuNotification,
                                                       pf::core::Value(std::static_pointer_cast<pf::core::Object>(self)));
  };
  if (animated && view && View::areAnimationsEnabled()) {
    // The buttons take no more taps while the menu fades.
    view->setUserInteractionEnabled(false);
    View::animateWithDuration(kFadeDuration, [view] { view->setAlpha(0); }, done);
  } else {
    // Without a fade the view is gone and did-hide is posted before hide() returns.
    done(true);
  }
}

// The target is looked up after hide() has posted its notification, so an observer that changes
// the first responder also changes who gets the action. The action runs at once, without waiting
// for the fade.
void MenuController::tapped(const std::string& action) {
  auto keep = shared_from_this();
  hide(true);
  auto target = targetForAction(Responder::currentFirstResponder(), action, this);
  if (auto* ar = dynamic_cast<ActionResponder*>(target.get())) ar->performAction(action, this);
}

// Empty during the fade-out, although view_ still exists.
Rect MenuController::menuFrame() const { return view_ && visible_ ? view_->frame() : Rect(); }

std::vector<std::string> MenuController::visibleActions() const {
  return visible_ ? actions_ : std::vector<std::string>{};
}

}  // namespace pf::ui
