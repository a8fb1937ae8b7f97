#include "pictures_ui/NRWaterfallViewCell.h"

#include "pf/ui/Touch.h"
#include "pictures_ui/NRIndexPath.h"

NRWaterfallViewCell::NRWaterfallViewCell(std::string reuseIdentifier)
    : pf::ui::View(pf::gfx::Rect{}), reuseIdentifier_(std::move(reuseIdentifier)) {}

NRWaterfallViewCell::~NRWaterfallViewCell() = default;

// A tap counts only when a single finger is involved; a finger that moves
// still taps. Touches are not passed on.
void NRWaterfallViewCell::touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  isSelected_ = touches.size() == 1 && event.touchesForView(this).size() <= 1;
}

void NRWaterfallViewCell::touchesMoved(const pf::ui::TouchSet&, const pf::ui::Event&) {}

void NRWaterfallViewCell::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event&) {
  if (touches.size() == 1 && isSelected_) {
    isSelected_ = false;
    if (auto d = eventDelegate()) d->waterfallCellSelected(*this);
  }
}

void NRWaterfallViewCell::touchesCancelled(const pf::ui::TouchSet&, const pf::ui::Event&) { isSelected_ = false; }
