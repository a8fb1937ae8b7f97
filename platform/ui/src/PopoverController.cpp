// Popovers: placement by arrow direction, the outside-tap overlay and dismissal.
#include "pf/ui/PopoverController.h"

#include <algorithm>
#include <cmath>

#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Application.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Touch.h"
#include "pf/ui/View.h"
#include "pf/ui/ViewController.h"
#include "pf/ui/Window.h"
#include "Focus.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

PopoverControllerDelegate::~PopoverControllerDelegate() = default;

namespace {

// Covers the window below the popover and reports taps on it.
class PopoverOverlay : public View {
 public:
  std::weak_ptr<PopoverController> owner;
  std::function<void()> tapped;
  std::function<bool(Point)> passes;
  using View::View;
  std::shared_ptr<View> hitTest(Point p, const Event* e) override {
    if (passes && passes(convertPointToView(p, nullptr))) return nullptr;
    return View::hitTest(p, e);
  }
  void touchesBegan(const TouchSet&, const Event&) override {}
  void touchesEnded(const TouchSet&, const Event&) override {
    if (tapped) tapped();
  }
};

// The box: a dark rounded frame with the arrow.
class PopoverBox : public View {
 public:
  unsigned direction = kPopoverArrowDirectionUp;
  double arrowAt = 0;  // along the arrow's side, in the box's coordinates
  using View::View;
  void drawRect(pf::gfx::BitmapContext& ctx, const Rect&) override {
    const Rect b = bounds();
    const double a = PopoverController::kArrowLength;
    Rect body = b;
    if (direction == kPopoverArrowDirectionUp) body = Rect(b.minX(), b.minY() + a, b.size.width, b.size.height - a);
    if (direction == kPopoverArrowDirectionDown) body = Rect(b.minX(), b.minY(), b.size.width, b.size.height - a);
    if (direction == kPopoverArrowDirectionLeft) body = Rect(b.minX() + a, b.minY(), b.size.width - a, b.size.height);
    if (direction == kPopoverArrowDirectionRight) body = Rect(b.minX(), b.minY(), b.size.width - a, b.size.height);
    const Color frame = Color::rgb255(24, 34, 52);
    ctx.setFillColor(frame);
    ctx.beginPath();
    ctx.addRoundedRect(body, 10);
    ctx.fillPath();
    ctx.beginPath();
    if (direction == kPopoverArrowDirectionUp) {
      ctx.moveTo(arrowAt - a, body.minY());
      ctx.lineTo(arrowAt, b.minY());
      ctx.lineTo(arrowAt + a, body.minY());
    } else if (direction == kPopoverArrowDirectionDown) {
      ctx.moveTo(arrowAt - a, body.maxY());
      ctx.lineTo(arrowAt, b.maxY());
      ctx.lineTo(arrowAt + a, body.maxY());
    } else if (direction == kPopoverArrowDirectionLeft) {
      ctx.moveTo(body.minX(), arrowAt - a);
      ctx.lineTo(b.minX(), arrowAt);
      ctx.lineTo(body.minX(), arrowAt + a);
    } else {
      ctx.moveTo(body.maxX(), arrowAt - a);
      ctx.lineTo(b.maxX(), arrowAt);
      ctx.lineTo(body.maxX(), arrowAt + a);
    }
    ctx.closePath();
    ctx.fillPath();
  }
};

}  // namespace

PopoverController::PopoverController(std::shared_ptr<ViewController> content) : content_(std::move(content)) {}

PopoverController::~PopoverController() { removeViews(); }

void PopoverController::setContentViewController(std::shared_ptr<ViewController> vc, bool) {
  if (vc == content_) return;
  const bool shown = visible_;
  if (shown && content_) {
    content_->beginAppearanceTransition(false, false);
    content_->view()->removeFromSuperview();
    content_->endAppearanceTransition();
  }
  content_ = std::move(vc);
  if (shown && content_) {
    content_->beginAppearanceTransition(true, false);
    box_->addSubview(content_->view());
    place();
    content_->endAppearanceTransition();
  }
}

Size PopoverController::popoverContentSize() const {
  if (size_.width > 0 && size_.height > 0) return size_;
  return content_ ? content_->contentSizeForViewInPopover() : Size{320, 1100};
}

void PopoverController::setPopoverContentSize(Size size, bool) {
  size_ = size;
  if (visible_) place();
}

void PopoverController::setPassthroughViews(std::vector<std::shared_ptr<View>> views) {
  passthrough_.clear();
  for (auto& v : views) passthrough_.push_back(v);
}

Rect PopoverController::popoverFrame() const { return box_ && visible_ ? box_->frame() : Rect(); }
std::shared_ptr<View> PopoverController::popoverView() const { return visible_ ? box_ : nullptr; }

bool PopoverController::presentPopoverFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item,
                                                        unsigned directions, bool animated) {
  auto v = item ? item->view() : nullptr;
  if (!v) return false;
  return presentPopoverFromRect(v->bounds(), v, directions, animated);
}

bool PopoverController::presentPopoverFromRect(const Rect& rect, const std::shared_ptr<View>& inView,
                                               unsigned directions, bool) {
  if (!inView || !content_ || (directions & kPopoverArrowDirectionAny) == 0) return false;
  auto window = inView->window();
  if (!window) return false;
  const bool wasVisible = visible_;
  anchor_ = inView->convertRectToView(rect, nullptr);
  anchorView_ = inView;
  anchorRect_ = rect;
  permitted_ = directions & kPopoverArrowDirectionAny;
  // Presented again while it shows in the same window (the page moved its
  // anchor): the box only moves. Its content stays in the window, so an
  // input in it keeps the focus and the keyboard.
  if (wasVisible && overlay_ && box_ && overlay_->window() == window && content_ && content_->isViewLoaded() &&
      content_->view()->superview() == box_) {
    place();
    return true;
  }
  if (wasVisible) removeViews();
  auto self = std::static_pointer_cast<PopoverController>(shared_from_this());
  std::weak_ptr<PopoverController> weak = self;
  auto overlay = std::make_shared<PopoverOverlay>(window->bounds());
  overlay->owner = weak;
  overlay->tapped = [weak] {
    if (auto p = weak.lock()) p->tappedOutside();
  };
  overlay->passes = [weak](Point windowPoint) {
    auto p = weak.lock();
    if (!p) return false;
    for (auto& w : p->passthrough_)
      if (auto v = w.lock())
        if (v->window() && v->bounds().contains(v->convertPointFromView(windowPoint, nullptr))) return true;
    return false;
  };
  overlay_ = overlay;
  box_ = std::make_shared<PopoverBox>(Rect());
  window->addSubview(overlay_);
  window->addSubview(box_);
  visible_ = true;
  // While it shows, the input under it has no focus (its content's own
  // inputs may take it); it gets the focus back when the popover goes.
  focus::modalShown(this, box_);
  // The keyboard's window lies above every other: the box moves out of its
  // way when it comes or goes. After a turn the box is placed again once the
  // turn's layout has run (on the next pass of the main run loop), in the
  // new window's bounds, by where the anchor went.
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.removeObserver(this);
  for (const char* name : {kKeyboardWillShowNotification, kKeyboardWillHideNotification})
    center.addObserver(this, name, [weak](const pf::core::Notification&) {
      if (auto p = weak.lock(); p && p->visible_) p->place();
    });
  center.addObserver(this, kApplicationDidChangeStatusBarOrientationNotification,
                     [weak](const pf::core::Notification&) {
                       pf::core::RunLoop::main()->addTimer(pf::core::Timer::create(0, false, [weak](pf::core::Timer&) {
                         if (auto p = weak.lock(); p && p->visible_) p->place();
                       }));
                     });
  if (!wasVisible) content_->beginAppearanceTransition(true, false);
  box_->addSubview(content_->view());
  place();
  if (!wasVisible) content_->endAppearanceTransition();
  return true;
}

namespace {

// `value` kept between `lo` and `hi`; `lo` wins when the two cross.
double within(double value, double lo, double hi) { return std::max(lo, std::min(value, hi)); }

}  // namespace

void PopoverController::place() {
  auto window = overlay_ ? overlay_->window() : nullptr;
  if (!window) return;
  overlay_->setFrame(window->bounds());
  // The anchor follows its view (a turn or a layout may have moved it).
  if (auto v = anchorView_.lock(); v && v->window() == window) anchor_ = v->convertRectToView(anchorRect_, nullptr);
  const int orientation = Application::sharedApplication().statusBarOrientation();
  Rect screen =
      window->convertRectFromView(Application::applicationFrame(orientation), nullptr).insetBy(kScreenMargin, kScreenMargin);
  // The keyboard covers the bottom of the screen from a window above this
  // one: the box fits in the room above it.
  if (auto& keyboard = Application::sharedApplication().keyboard(); keyboard.isVisible()) {
    const Rect covered = window->convertRectFromView(keyboard.shownFrame(), nullptr);
    const double bottom = covered.minY() - kScreenMargin;
    if (bottom < screen.maxY()) screen.size.height = std::max(0.0, bottom - screen.minY());
  }
  const Size content = popoverContentSize();
  const double bw = content.width + 2 * kBorder, bh = content.height + 2 * kBorder;
  const Rect a = anchor_;
  // The room on each side of the anchor inside the free area; an anchor that
  // lies beyond the free area's edge (under the keyboard, say) counts from
  // that edge.
  struct Choice {
    unsigned dir;
    double room;
    double need;
  };
  const Choice choices[] = {
      {kPopoverArrowDirectionUp, screen.maxY() - std::max(a.maxY(), screen.minY()), bh + kArrowLength},
      {kPopoverArrowDirectionDown, std::min(a.minY(), screen.maxY()) - screen.minY(), bh + kArrowLength},
      {kPopoverArrowDirectionLeft, screen.maxX() - std::max(a.maxX(), screen.minX()), bw + kArrowLength},
      {kPopoverArrowDirectionRight, std::min(a.minX(), screen.maxX()) - screen.minX(), bw + kArrowLength}};
  const Choice* pick = nullptr;
  for (auto& c : choices)
    if ((permitted_ & c.dir) && c.room >= c.need) {
      pick = &c;
      break;
    }
  if (!pick)
    for (auto& c : choices)
      if ((permitted_ & c.dir) && (!pick || c.room > pick->room)) pick = &c;
  direction_ = pick->dir;
  auto box = std::static_pointer_cast<PopoverBox>(box_);
  box->direction = direction_;
  // The box keeps to the free area: it points at the anchor from the chosen
  // side and is shortened to the room there; across, it is as wide (or
  // high) as the area allows and slides along to stay inside. An anchor the
  // free area has no room beside on the permitted side (one under the
  // keyboard with the arrow pointing up) has the box at the area's near edge.
  Rect frame, contentRect;
  const bool vertical = direction_ == kPopoverArrowDirectionUp || direction_ == kPopoverArrowDirectionDown;
  if (vertical) {
    const double w = std::min(bw, screen.size.width);
    const double room = pick->room >= kArrowLength ? pick->room : screen.size.height;
    const double h = std::max(kArrowLength, std::min(bh + kArrowLength, room));
    const double x = within(a.midX() - w / 2, screen.minX(), screen.maxX() - w);
    double y = direction_ == kPopoverArrowDirectionUp ? std::max(a.maxY(), screen.minY())
                                                       : std::min(a.minY(), screen.maxY()) - h;
    y = within(y, screen.minY(), screen.maxY() - h);
    frame = Rect(x, y, w, h);
    box->arrowAt = within(a.midX() - x, 2 * kArrowLength, w - 2 * kArrowLength);
    const double top = direction_ == kPopoverArrowDirectionUp ? kArrowLength : 0;
    contentRect = Rect(kBorder, top + kBorder, std::max(0.0, w - 2 * kBorder),
                       std::max(0.0, h - kArrowLength - 2 * kBorder));
  } else {
    const double h = std::min(bh, screen.size.height);
    const double room = pick->room >= kArrowLength ? pick->room : screen.size.width;
    const double w = std::max(kArrowLength, std::min(bw + kArrowLength, room));
    const double y = within(a.midY() - h / 2, screen.minY(), screen.maxY() - h);
    double x = direction_ == kPopoverArrowDirectionLeft ? std::max(a.maxX(), screen.minX())
                                                         : std::min(a.minX(), screen.maxX()) - w;
    x = within(x, screen.minX(), screen.maxX() - w);
    frame = Rect(x, y, w, h);
    box->arrowAt = within(a.midY() - y, 2 * kArrowLength, h - 2 * kArrowLength);
    const double left = direction_ == kPopoverArrowDirectionLeft ? kArrowLength : 0;
    contentRect = Rect(left + kBorder, kBorder, std::max(0.0, w - kArrowLength - 2 * kBorder),
                       std::max(0.0, h - 2 * kBorder));
  }
  box_->setFrame(window->convertRectFromView(frame, nullptr));
  if (content_) {
    auto v = content_->view();
    v->setFrame(contentRect);
    v->setClipsToBounds(true);
    v->layer()->setCornerRadius(6);
  }
  box_->setNeedsDisplay();
}

void PopoverController::removeViews() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  if (overlay_) overlay_->removeFromSuperview();
  if (box_) box_->removeFromSuperview();
  if (content_ && content_->isViewLoaded() && box_ && content_->view()->superview() == box_)
    content_->view()->removeFromSuperview();
  overlay_.reset();
  box_.reset();
}

void PopoverController::dismissPopoverAnimated(bool) {
  if (!visible_) return;
  auto keep = shared_from_this();
  if (content_) content_->beginAppearanceTransition(false, false);
  removeViews();
  visible_ = false;
  if (content_) content_->endAppearanceTransition();
  focus::modalGone(this);
}

void PopoverController::tappedOutside() {
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->popoverControllerShouldDismissPopover(*this)) return;
  dismissPopoverAnimated(true);
  if (auto d = delegate()) d->popoverControllerDidDismissPopover(*this);
}

}  // namespace pf::ui
