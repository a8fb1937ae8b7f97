/*
 * Puts a non-opaque view with its own tap recogniser in place, whose handler merely counts
 * finished taps.
 */
#include "map/NRMapHotSpotBlockView.h"

#include "pf/ui/GestureRecognizers.h"

std::shared_ptr<NRMapHotSpotBlockView> NRMapHotSpotBlockView::initWithFrame(const pf::gfx::Rect& frame) {
  return std::make_shared<NRMapHotSpotBlockView>(frame);
}

NRMapHotSpotBlockView::NRMapHotSpotBlockView(const pf::gfx::Rect& frame) : pf::ui::View(frame) {
  setOpaque(false);
  tap_ = std::make_shared<pf::ui::TapGestureRecognizer>();
  // The lambda holds a bare this, so owner_, which the view alone owns, serves as its lifetime
  // token.
  tap_->addTarget(std::weak_ptr<const void>(owner_), [this](pf::ui::GestureRecognizer& g) { handleTap(g); });
  addGestureRecognizer(tap_);
}

NRMapHotSpotBlockView::~NRMapHotSpotBlockView() = default;

void NRMapHotSpotBlockView::handleTap(pf::ui::GestureRecognizer& g) {
  if (g.state() == pf::ui::GestureState::Ended) ++swallowed_;
}
