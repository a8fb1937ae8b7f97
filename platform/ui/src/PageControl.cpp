// Page controls: dots, taps on either half and the value-changed event.
#include "pf/ui/PageControl.h"

#include <algorithm>

#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Touch.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// Draws a dot per page and turns a tap into a step of one page, back in the left half and forward
// in the right. current_ is the selected page and displayed_ the lit dot; a tap with defers_ set
// lets them differ until updateCurrentPageDisplay() or setCurrentPage() joins them.
PageControl::PageControl() : PageControl(Rect()) {}
PageControl::PageControl(const Rect& frame) : Control(frame) { setOpaque(false); }
PageControl::~PageControl() = default;

void PageControl::setNumberOfPages(long n) {
  pages_ = std::max(0L, n);
  // Going from 5 pages to 3 moves page 4 to 2; with no pages the inner max keeps the index at 0
  // instead of -1.
  current_ = std::clamp(current_, 0L, std::max(0L, pages_ - 1));
  displayed_ = std::clamp(displayed_, 0L, std::max(0L, pages_ - 1));
  setNeedsDisplay();
}

void PageControl::setCurrentPage(long page) {
  // Sends no value-changed event; a tap does.
  current_ = std::clamp(page, 0L, std::max(0L, pages_ - 1));
  displayed_ = current_;
  setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool v) {
  hidesForSinglePage_ = v;
  setNeedsDisplay();
}

void PageControl::updateCurrentPageDisplay() {
  displayed_ = current_;
  setNeedsDisplay();
}

bool PageControl::showsDots() const { return pages_ > 0 && !(hidesForSinglePage_ && pages_ <= 1); }

Size PageControl::sizeForNumberOfPages(long pages) const {
  if (pages <= 0) return Size{0, kHeight};
  // n dots have n - 1 gaps, so one spacing is taken off.
  return Size{pages * (kDotDiameter + kDotSpacing) - kDotSpacing, kHeight};
}

Rect PageControl::rectForDotAtIndex(long index) const {
  const Rect b = bounds();
  const double width = sizeForNumberOfPages(pages_).width;
  const double x0 = b.midX() - width / 2;
  return Rect(x0 + index * (kDotDiameter + kDotSpacing), b.midY() - kDotDiameter / 2, kDotDiameter, kDotDiameter);
}

Size PageControl::sizeThatFits(Size) const { return sizeForNumberOfPages(pages_); }

bool PageControl::pointInside(Point point, const Event* event) const {
  if (hidesForSinglePage_ && pages_ <= 1) return false;
  return Control::pointInside(point, event);
}

void PageControl::endTrackingWithTouch(const Touch* touch, const Event* event) {
  // Without pages the upper bound below would be -1, under the lower bound of 0.
  if (!touch || !touchIsInside(*touch) || pages_ == 0) return;
  const Point p = touch->locationInView(this);
  const long page = std::clamp(current_ + (p.x < bounds().midX() ? -1 : 1), 0L, pages_ - 1);
  // A tap past the first or last page changes nothing and sends no event.
  if (page == current_) return;
  // A handler may release the control while the event is being sent.
  auto keep = shared_from_this();
  current_ = page;
  if (!defers_) displayed_ = page;
  setNeedsDisplay();
  sendActionsForControlEvents(kControlEventValueChanged, event);
}

void PageControl::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  if (!showsDots()) return;
  for (long i = 0; i < pages_; ++i) {
    ctx.setFillColor(i == displayed_ ? Color::white() : Color::whiteLevel(1, 0.3));
    ctx.fillEllipseInRect(rectForDotAtIndex(i));
  }
}

}  // namespace pf::ui
