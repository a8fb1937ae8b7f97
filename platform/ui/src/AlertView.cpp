// Alerts and action sheets.
#include "pf/ui/AlertView.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "pf/gfx/BitmapContext.h"
#include "Focus.h"
#include "pf/gfx/Font.h"
#include "pf/ui/Application.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/TextField.h"
#include "pf/ui/ViewController.h"
#include "pf/ui/Window.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Rect;
using pf::gfx::Size;

// Shows modal alerts, one at a time in a window of their own, and action sheets, either in a
// popover or over a dimmed view. An alert asked for while another shows waits in a shared queue,
// and dismissing the shown one presents the next. Both kinds build their button views afresh when
// shown. A press runs clickedButtonAtIndex, then willDismissWithButtonIndex, the removal and
// didDismissWithButtonIndex, with the object held by a local reference, since its views may own it
// last. The visible_ and queued_ flags decide which calls take effect, so they change at fixed
// points in that order.
AlertViewDelegate::~AlertViewDelegate() = default;
ActionSheetDelegate::~ActionSheetDelegate() = default;

namespace {

// Holds the shown alert weakly, so this slot never keeps an alert alive. While it shows, the alert
// lives through its window, which has it as a subview.
std::weak_ptr<AlertView>& shownAlert() {
  static std::weak_ptr<AlertView> a;
  return a;
}

// The queue owns the waiting alerts: a caller may drop its own reference after show() and the
// alert still gets its turn. Alerts leave it from the front.
std::deque<std::shared_ptr<AlertView>>& alertQueue() {
  static std::deque<std::shared_ptr<AlertView>> q;
  return q;
}

// The width of 100 is a placeholder that layoutSubviews() replaces in both classes. The height of
// 43 matches the alert's button rows, which take 51 with the gap of 8.
std::shared_ptr<Button> makeButton(const std::string& title, Color background) {
  auto b = std::make_shared<Button>(Rect(0, 0, 100, 43));
  b->setTitle(title, kControlStateNormal);
  b->setTitleColor(Color::white(), kControlStateNormal);
  b->titleLabel()->setFont(pf::gfx::Font::boldSystemFont(17));
  b->setBackgroundColor(background);
  b->layer()->setCornerRadius(6);
  b->layer()->setBorderWidth(1);
  b->layer()->setBorderColor(Color::rgb255(30, 40, 60));
  return b;
}

// The frame is left unset here: the layout code asks the label for its height at a fixed width and
// places it then.
std::shared_ptr<Label> makeLabel(const std::string& text, bool bold) {
  auto l = std::make_shared<Label>();
  l->setText(text);
  l->setFont(bold ? pf::gfx::Font::boldSystemFont(18) : pf::gfx::Font::systemFont(16));
  l->setTextColor(Color::white());
  l->setTextAlignment(pf::gfx::TextAlignment::Center);
  l->setNumberOfLines(0);
  l->setLineBreakMode(pf::gfx::LineBreakMode::WordWrap);
  return l;
}

// An alert stands in the middle of the screen below the status bar.
void centreAlertBelowStatusBar(View& alert, const Rect& screen) {
  // For a status bar 20 high on a screen 1024 high this gives (0 + 20 + 1024) / 2 = 522, which is
  // 10 below the screen's own middle.
  alert.setCenter(pf::gfx::Point{screen.midX(), (screen.minY() + kStatusBarHeight + screen.maxY()) / 2});
}

// The alert's own window. A turn resizes it with the screen (as it does every
// full-screen window); the dimming follows by its autoresizing, and the alert
// is centred again in the turned screen.
class AlertOwnWindow : public Window {
 public:
  using Window::Window;
  // Weak because the alert owns this window through window_ and is already held as a subview.
  std::weak_ptr<View> alert;

 protected:
  void boundsSizeDidChange(Size) override {
    // The superview test leaves alone an alert that has been taken out of this window.
    if (auto a = alert.lock(); a && a->superview().get() == this) centreAlertBelowStatusBar(*a, bounds());
  }
};

}  // namespace

// --- Alert ---

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancel, std::vector<std::string> others)
    : View(Rect(0, 0, kWidth, 140)), title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
  // Cancel takes index 0 and the others follow: cancel "No" with others {"Yes"} gives "No" = 0 and
  // "Yes" = 1, so firstOtherButtonIndex() is 1.
  if (cancel) {
    buttons_.push_back(*cancel);
    cancelIndex_ = 0;
  }
  for (auto& o : others) buttons_.push_back(std::move(o));
  // The rounded corners and the translucent fill of drawRect() let what lies beneath show through.
  setOpaque(false);
}

AlertView::~AlertView() = default;

// Returns the new button's index. The button's view is made by build(), so a title must be added
// before the alert is presented; willPresentAlertView is the last moment for it.
long AlertView::addButtonWithTitle(std::string title) {
  buttons_.push_back(std::move(title));
  return static_cast<long>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(long i) const {
  return i >= 0 && i < numberOfButtons() ? buttons_[static_cast<std::size_t>(i)] : std::string();
}

long AlertView::firstOtherButtonIndex() const {
  for (long i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_) return i;
  return -1;
}

// Fields are made on first request, so a caller can fill or configure them before show(), and
// build() then adds these same objects. Returns null for the default style or an index the style
// doesn't have.
std::shared_ptr<TextField> AlertView::textFieldAtIndex(long index) {
  if (style_ == AlertViewStyle::Default) return nullptr;
  const long count = style_ == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
  if (index < 0 || index >= count) return nullptr;
  // Makes all the fields of the style at once, whichever index was asked for, so that their order
  // in fields_ is fixed.
  while (static_cast<long>(fields_.size()) < count) {
    auto f = std::make_shared<TextField>(Rect(0, 0, kWidth - 24, 31));
    f->setBorderStyle(TextBorderStyle::Line);
    f->setBackgroundColor(Color::white());
    // fields_.size() is read before the push: 0 while the login field is made, 1 for the password
    // field, so just the second one hides its text.
    const bool secure = style_ == AlertViewStyle::SecureTextInput ||
                        (style_ == AlertViewStyle::LoginAndPasswordInput && fields_.size() == 1);
    f->setSecureTextEntry(secure);
    fields_.push_back(f);
  }
  return fields_[static_cast<std::size_t>(index)];
}

// Looks in the built views rather than the titles, so it returns null until build() has run.
std::shared_ptr<Button> AlertView::buttonAtIndex(long i) const {
  return i >= 0 && i < static_cast<long>(buttonViews_.size()) ? buttonViews_[static_cast<std::size_t>(i)] : nullptr;
}

std::shared_ptr<AlertView> AlertView::visibleAlert() { return shownAlert().lock(); }
std::size_t AlertView::queuedAlertCount() { return alertQueue().size(); }

// Drops the queue and the shown alert without telling any delegate. It needs the application the
// alert's window was registered with, so Application::resetShared() calls it before replacing that
// object.
void AlertView::forgetAll() {
  // Clearing the flag lets these alerts be shown again later, as show() ignores one still marked
  // queued.
  for (auto& queued : alertQueue()) queued->queued_ = false;
  alertQueue().clear();
  auto shown = shownAlert().lock();
  shownAlert().reset();
  if (!shown) return;
  // The alert and its window hold each other: the window goes with it.
  shown->visible_ = false;
  shown->removeFromSuperview();
  if (shown->window_) {
    shown->window_->setHidden(true);
    Application::sharedApplication().unregisterWindow(shown->window_.get());
    shown->window_.reset();
  }
}

// Makes the views from the current titles, style and texts and sets the alert's size. The origin
// is left at zero, so present() must centre the alert afterwards.
void AlertView::build() {
  // Walks a copy, because removing a view changes the list of subviews being read.
  for (auto& s : std::vector<std::shared_ptr<View>>(subviews())) s->removeFromSuperview();
  buttonViews_.clear();
  std::weak_ptr<AlertView> weak = std::static_pointer_cast<AlertView>(shared_from_this());
  for (long i = 0; i < numberOfButtons(); ++i) {
    auto b = makeButton(buttons_[static_cast<std::size_t>(i)],
                        i == cancelIndex_ ? Color::rgb255(60, 72, 100) : Color::rgb255(90, 108, 148));
    // The action holds the alert weakly: the alert owns the button and the button owns the action,
    // so a strong reference would close a cycle.
    b->addAction([weak, i](Control&, const Event*) {
      if (auto a = weak.lock()) a->pressButtonAtIndex(i);
    }, kControlEventTouchUpInside);
    buttonViews_.push_back(b);
    addSubview(b);
  }
  labels_ = std::make_shared<View>();
  labels_->setUserInteractionEnabled(false);
  if (!title_.empty()) labels_->addSubview(makeLabel(title_, true));
  if (!message_.empty()) labels_->addSubview(makeLabel(message_, false));
  addSubview(labels_);
  if (style_ != AlertViewStyle::Default) {
    // Called for its effect: it fills fields_ in case nobody asked for a field before.
    textFieldAtIndex(0);
    for (auto& f : fields_) addSubview(f);
  }
  // Height: labels, fields and one row of two buttons, or a column.
  double y = 16;
  for (auto& l : labels_->subviews()) y += l->sizeThatFits(Size{kWidth - 24, 0}).height + 6;
  y += static_cast<double>(fields_.size()) * 37;
  const long n = numberOfButtons();
  // Two buttons share one row, other counts stack. Without texts or fields, two buttons give 16 +
  // 51 + 8 = 75 and three give 16 + 153 + 8 = 177. These sums must stay in step with
  // layoutSubviews().
  y += (n == 2 ? 1 : n) * 51 + 8;
  setFrame(Rect(0, 0, kWidth, y));
  layoutSubviews();
}

void AlertView::layoutSubviews() {
  // labels_ is null until the first build(), and there is nothing to place before that.
  if (!labels_) return;
  double y = 16;
  for (auto& l : labels_->subviews()) {
    const double h = l->sizeThatFits(Size{kWidth - 24, 0}).height;
    // The labels sit inside labels_, whose top is at 16, so that offset is taken off y here.
    l->setFrame(Rect(0, y - 16, kWidth - 24, h));
    y += h + 6;
  }
  labels_->setFrame(Rect(12, 16, kWidth - 24, y - 16));
  for (auto& f : fields_) {
    f->setFrame(Rect(12, y, kWidth - 24, 31));
    y += 37;
  }
  const long n = numberOfButtons();
  if (n == 2) {
    // The row has margins of 12 at both sides and a gap of 8: the second button ends at 12 + w + 8
    // + w = kWidth - 12.
    const double w = (kWidth - 24 - 8) / 2;
    buttonViews_[0]->setFrame(Rect(12, y, w, 43));
    buttonViews_[1]->setFrame(Rect(12 + w + 8, y, w, 43));
  } else {
    for (auto& b : buttonViews_) {
      b->setFrame(Rect(12, y, kWidth - 24, 43));
      y += 51;
    }
  }
}

void AlertView::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  ctx.setFillColor(Color::rgb255(24, 40, 84).withAlpha(0.92));
  ctx.beginPath();
  // The outline is 2 wide and centred on its path, so it reaches 1 beyond it; the inset of 1 keeps
  // it whole within the bounds.
  ctx.addRoundedRect(bounds().insetBy(1, 1), 10);
  ctx.fillPath();
  ctx.setStrokeColor(Color::white());
  ctx.setLineWidth(2);
  ctx.beginPath();
  ctx.addRoundedRect(bounds().insetBy(1, 1), 10);
  ctx.strokePath();
}

// Does nothing for an alert already shown or waiting, so one alert can't stand in the queue twice.
void AlertView::show() {
  if (visible_ || queued_) return;
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  if (shownAlert().lock()) {
    queued_ = true;
    alertQueue().push_back(self);
    return;
  }
  present();
}

void AlertView::present() {
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  queued_ = false;
  auto& app = Application::sharedApplication();
  // Told before build(), so that buttons, fields or a style set in this callback still make it
  // into the views.
  if (auto d = delegate()) d->willPresentAlertView(*this);
  build();
  // Remembered before makeKeyAndVisible() takes the key status away; dismissal gives it back if
  // that window still exists.
  previousKey_ = app.keyWindow();
  auto window = std::make_shared<AlertOwnWindow>(Application::screenBounds(app.statusBarOrientation()));
  window->alert = self;
  window_ = window;
  window_->setWindowLevel(kWindowLevelAlert);
  auto dim = std::make_shared<View>(window_->bounds());
  dim->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  dim->setBackgroundColor(Color::black().withAlpha(0.4));
  // Added before the alert so that the dimming lies beneath it.
  window_->addSubview(dim);
  centreAlertBelowStatusBar(*this, window_->bounds());
  window_->addSubview(self);
  window_->makeKeyAndVisible();
  visible_ = true;
  // The input under the alert has no focus while it shows (its own fields
  // may take it), and gets it back when it goes.
  focus::modalShown(this, self);
  shownAlert() = self;
  if (auto d = delegate()) d->didPresentAlertView(*this);
}

// Acts as a tap on the button would. Returns false, telling no delegate, if the alert isn't
// visible or the index is out of range.
bool AlertView::pressButtonAtIndex(long index) {
  if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
  auto keep = shared_from_this();
  if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
  // If the delegate has already dismissed the alert in the callback above, this call finds it
  // neither queued nor visible and returns.
  dismissWithClickedButtonIndex(index, true);
  return true;
}

// The second argument is ignored. An alert still waiting just leaves the queue, without any
// delegate call.
void AlertView::dismissWithClickedButtonIndex(long index, bool) {
  auto keep = std::static_pointer_cast<AlertView>(shared_from_this());
  if (queued_) {
    auto& q = alertQueue();
    q.erase(std::remove(q.begin(), q.end(), keep), q.end());
    queued_ = false;
    return;
  }
  if (!visible_) return;
  if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
  // Cleared ahead of the removal, so a nested dismissal from here on returns early.
  visible_ = false;
  removeFromSuperview();
  auto& app = Application::sharedApplication();
  if (window_) {
    window_->setHidden(true);
    app.unregisterWindow(window_.get());
    window_.reset();
  }
  // Must come after unregisterWindow(), which clears the key window if it was the alert's.
  if (auto prev = previousKey_.lock()) app.setKeyWindow(prev);
  // Freed before didDismissWithButtonIndex, so an alert the delegate shows there appears at once.
  // The test further down then leaves the queue waiting behind it.
  if (shownAlert().lock() == keep) shownAlert().reset();
  focus::modalGone(this);
  if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
  // The next alert waiting shows now.
  if (!shownAlert().lock() && !alertQueue().empty()) {
    auto next = alertQueue().front();
    alertQueue().pop_front();
    next->present();
  }
}

// --- Action sheet ---

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::optional<std::string> cancel,
                         std::optional<std::string> destructive, std::vector<std::string> others)
    : View(Rect(0, 0, kWidth, 100)), title_(std::move(title)), delegate_(std::move(delegate)) {
  // The destructive button comes first and cancel last: "Delete", {"Copy"}, "Cancel" get the
  // indices 0, 1 and 2, and firstOtherButtonIndex() is 1.
  if (destructive) {
    destructiveIndex_ = 0;
    buttons_.push_back(*destructive);
  }
  for (auto& o : others) buttons_.push_back(std::move(o));
  if (cancel) {
    cancelIndex_ = static_cast<long>(buttons_.size());
    buttons_.push_back(*cancel);
  }
  setBackgroundColor(Color::rgb255(24, 34, 52));
}

ActionSheet::~ActionSheet() = default;

// A title added later goes behind the cancel button, whose index stays as it was.
long ActionSheet::addButtonWithTitle(std::string title) {
  buttons_.push_back(std::move(title));
  return static_cast<long>(buttons_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(long i) const {
  return i >= 0 && i < numberOfButtons() ? buttons_[static_cast<std::size_t>(i)] : std::string();
}

long ActionSheet::firstOtherButtonIndex() const {
  for (long i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_ && i != destructiveIndex_) return i;
  return -1;
}

std::shared_ptr<Button> ActionSheet::buttonAtIndex(long i) const {
  return i >= 0 && i < static_cast<long>(buttonViews_.size()) ? buttonViews_[static_cast<std::size_t>(i)] : nullptr;
}

void ActionSheet::build(bool inPopover) {
  inPopover_ = inPopover;
  // Flexible margins on all sides keep the sheet centred when the view under it is resized; in a
  // popover it takes no part in autoresizing.
  setAutoresizingMask(inPopover ? kAutoresizingNone
                                : kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin |
                                      kAutoresizingFlexibleTopMargin | kAutoresizingFlexibleBottomMargin);
  for (auto& s : std::vector<std::shared_ptr<View>>(subviews())) s->removeFromSuperview();
  // One slot for each title, so that positions equal button indices even where no view is made.
  buttonViews_.assign(buttons_.size(), nullptr);
  std::weak_ptr<ActionSheet> weak = std::static_pointer_cast<ActionSheet>(shared_from_this());
  if (!title_.empty()) {
    auto l = makeLabel(title_, false);
    l->setFont(pf::gfx::Font::systemFont(13));
    l->setTextColor(Color::lightGray());
    titleLabel_ = l;
    addSubview(l);
  } else {
    titleLabel_.reset();
  }
  for (long i = 0; i < numberOfButtons(); ++i) {
    // A popover has no cancel button, since a tap outside stands for it. Its slot stays null,
    // which layoutSubviews() skips and buttonAtIndex() returns.
    if (inPopover && i == cancelIndex_) continue;
    Color bg = i == destructiveIndex_ ? Color::rgb255(190, 30, 30) : Color::rgb255(235, 235, 235);
    auto b = makeButton(buttons_[static_cast<std::size_t>(i)], bg);
    if (i != destructiveIndex_) b->setTitleColor(Color::black(), kControlStateNormal);
    b->addAction([weak, i](Control&, const Event*) {
      if (auto s = weak.lock()) s->pressButtonAtIndex(i);
    }, kControlEventTouchUpInside);
    buttonViews_[static_cast<std::size_t>(i)] = b;
    addSubview(b);
  }
  layoutSubviews();
}

void ActionSheet::layoutSubviews() {
  double y = 8;
  if (titleLabel_) {
    const double h = titleLabel_->sizeThatFits(Size{kWidth - 24, 0}).height;
    titleLabel_->setFrame(Rect(12, y, kWidth - 24, h));
    y += h + 8;
  }
  for (auto& b : buttonViews_) {
    if (!b) continue;
    b->setFrame(Rect(12, y, kWidth - 24, kButtonHeight));
    y += kButtonHeight + 8;
  }
  Rect f = frame();
  // Height follows from the contents: 8, the title if there is one, then kButtonHeight + 8 for
  // each button view. Comparing first means that a layout set off by this resize finds nothing
  // left to change.
  if (f.size.height != y || f.size.width != kWidth) setFrame(Rect(f.origin.x, f.origin.y, kWidth, y));
}

// Outside taps on the popover count as the cancel button.
struct ActionSheet::Access : PopoverControllerDelegate {
  std::weak_ptr<ActionSheet> sheet;
  void popoverControllerDidDismissPopover(PopoverController&) override {
    auto s = sheet.lock();
    // tearDown() dismisses the popover itself, after visible_ is cleared; this test keeps such a
    // dismissal from being reported a second time.
    if (!s || !s->visible_) return;
    const long index = s->cancelIndex_;
    if (auto d = s->delegate()) d->clickedButtonAtIndex(*s, index);
    if (auto d = s->delegate()) d->willDismissWithButtonIndex(*s, index);
    s->visible_ = false;
    // tearDown() releases popoverDelegate_, which may be the last owner of this object, so from
    // here on the code uses just the local s.
    s->tearDown();
    if (auto d = s->delegate()) d->didDismissWithButtonIndex(*s, index);
  }
};

// Returns false without any delegate call if the sheet is visible or the view is not in a window.
bool ActionSheet::showFromRect(const Rect& rect, const std::shared_ptr<View>& inView, bool animated) {
  if (visible_ || !inView || !inView->window()) return false;
  auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
  if (auto d = delegate()) d->willPresentActionSheet(*this);
  build(true);
  holder_ = std::make_shared<ViewController>();
  holder_->setView(self);
  // Must follow build(), whose layout settles the height.
  holder_->setContentSizeForViewInPopover(frame().size);
  popover_ = std::make_shared<PopoverController>(holder_);
  auto relay = std::make_shared<Access>();
  relay->sheet = self;
  popoverDelegate_ = relay;
  popover_->setDelegate(relay);
  if (!popover_->presentPopoverFromRect(rect, inView, kPopoverArrowDirectionAny, animated)) {
    // The delegate has heard willPresentActionSheet by now, but visible_ is still false, so
    // undoing the setup sends no dismissal messages.
    tearDown();
    return false;
  }
  return finishShow();
}

bool ActionSheet::showFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated) {
  auto v = item ? item->view() : nullptr;
  if (!v) return false;
  // The rectangle is in the coordinates of the item's own view, which is also passed as the view
  // to point from.
  return showFromRect(v->bounds(), v, animated);
}

bool ActionSheet::showInView(const std::shared_ptr<View>& view) {
  if (visible_ || !view || !view->window()) return false;
  if (auto d = delegate()) d->willPresentActionSheet(*this);
  build(false);
  // The dimming and the sheet follow the view when it is resized (a turn):
  // the dimming covers all of it, the sheet stays in its middle.
  dim_ = std::make_shared<View>(view->bounds());
  dim_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  dim_->setBackgroundColor(Color::black().withAlpha(0.4));
  view->addSubview(dim_);
  setCenter(pf::gfx::Point{view->bounds().midX(), view->bounds().midY()});
  view->addSubview(std::static_pointer_cast<View>(shared_from_this()));
  focus::modalShown(this, std::static_pointer_cast<View>(shared_from_this()));
  return finishShow();
}

bool ActionSheet::finishShow() {
  // Set before the callback, so the delegate can already dismiss the sheet there.
  visible_ = true;
  if (auto d = delegate()) d->didPresentActionSheet(*this);
  return true;
}

// Undoes either way of showing, complete or half done: members that were not set are skipped. The
// callers clear visible_ first and send the delegate messages themselves.
void ActionSheet::tearDown() {
  auto keep = shared_from_this();
  if (popover_) popover_->dismissPopoverAnimated(false);
  popover_.reset();
  if (holder_) holder_->setView(nullptr);
  holder_.reset();
  popoverDelegate_.reset();
  // dim_ exists just for sheets shown in a view, which are the ones that called
  // focus::modalShown(). Noted before dim_ is reset, to pair modalGone() with it.
  const bool inView = dim_ != nullptr;
  if (dim_) dim_->removeFromSuperview();
  dim_.reset();
  removeFromSuperview();
  if (inView) focus::modalGone(this);
}

bool ActionSheet::pressButtonAtIndex(long index) {
  if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
  auto keep = shared_from_this();
  if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
  dismissWithClickedButtonIndex(index, true);
  return true;
}

void ActionSheet::dismissWithClickedButtonIndex(long index, bool) {
  if (!visible_) return;
  auto keep = shared_from_this();
  if (auto d = delegate()) d->willDismissWithButtonIndex(*this, index);
  visible_ = false;
  tearDown();
  if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
}

}  // namespace pf::ui
