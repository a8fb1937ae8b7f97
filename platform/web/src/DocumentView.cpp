/*
 * Draws the current page and recognises taps on it. A lone touch stores its starting point; moving
 * too far, a cancel, a new touch or a new page clears it, and a touch that ends with the point
 * still stored calls onTap.
 */
#include "src/DocumentView.h"

#include <cmath>

#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Touch.h"
#include "src/Page.h"

namespace pf::web {

DocumentView::DocumentView() { setOpaque(false); }
DocumentView::~DocumentView() = default;

void DocumentView::setPage(std::shared_ptr<Page> page) {
  page_ = std::move(page);
  touchStart_.reset();
  setNeedsDisplay();
}

void DocumentView::drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect&) {
  if (page_) page_->draw(context);
}

void DocumentView::touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event&) {
  touchStart_.reset();
  if (touches.size() == 1) touchStart_ = touches.front()->locationInView(this);
}

void DocumentView::touchesMoved(const pf::ui::TouchSet& touches, const pf::ui::Event&) {
  if (!touchStart_ || touches.empty()) return;
  pf::gfx::Point p = touches.front()->locationInView(this);
  // Wandering too far once rules the tap out for good, even if the finger comes back to its start.
  if (std::hypot(p.x - touchStart_->x, p.y - touchStart_->y) > kTapSlop) touchStart_.reset();
}

void DocumentView::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event&) {
  auto start = touchStart_;
  // Cleared before onTap runs, so a handler that changes the page finds no touch pending.
  touchStart_.reset();
  if (!start || touches.empty()) return;
  pf::gfx::Point p = touches.front()->locationInView(this);
  if (std::hypot(p.x - start->x, p.y - start->y) > kTapSlop) return;
  if (onTap) onTap(p);
}

void DocumentView::touchesCancelled(const pf::ui::TouchSet&, const pf::ui::Event&) { touchStart_.reset(); }

}  // namespace pf::web
