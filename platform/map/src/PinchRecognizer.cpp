/*
 * Recognises a two-finger pinch and reports its scale, the fingers' present distance over their
 * distance when the second one landed. It begins once that distance has changed enough, follows
 * the moves and ends when fewer than two fingers are left.
 */
#include "pf/map/PinchRecognizer.h"

#include <cmath>

#include "pf/ui/Touch.h"

namespace pf::map {

using pf::ui::GestureState;
using pf::ui::TouchPhase;

int PinchRecognizer::activeTouches() const {
  int n = 0;
  for (const auto& t : trackedTouches())
    if (t->phase() != TouchPhase::Ended && t->phase() != TouchPhase::Cancelled) ++n;
  return n;
}

double PinchRecognizer::distance() const {
  const pf::ui::Touch* first = nullptr;
  for (const auto& t : trackedTouches()) {
    if (t->phase() == TouchPhase::Ended || t->phase() == TouchPhase::Cancelled) continue;
    if (!first) {
      first = t.get();
      continue;
    }
    const auto a = first->locationInView(nullptr), b = t->locationInView(nullptr);
    return std::hypot(a.x - b.x, a.y - b.y);
  }
  // Fewer than two active touches give 0, which touchesMoved takes as no pinch to measure.
  return 0;
}

void PinchRecognizer::touchesBegan(const std::vector<std::shared_ptr<pf::ui::Touch>>&, const pf::ui::Event&) {
  if (state() != GestureState::Possible) return;
  // A third finger fails the gesture only before it has begun; later, touchesMoved just ignores
  // moves until two remain.
  if (activeTouches() > 2) {
    setState(GestureState::Failed);
    return;
  }
  if (activeTouches() == 2) {
    startDistance_ = distance();
    startCentroid_ = centroid();
    scale_ = 1;
  }
}

void PinchRecognizer::touchesMoved(const std::vector<std::shared_ptr<pf::ui::Touch>>&, const pf::ui::Event&) {
  if (activeTouches() != 2 || startDistance_ <= 0) return;
  const double d = distance();
  if (state() == GestureState::Possible) {
    if (isWaiting() || std::fabs(d - startDistance_) < kHysteresis) return;
    // Measured from the landing distance: 100 growing to 150 gives 1.5.
    scale_ = d / startDistance_;
    setState(GestureState::Began);
  } else if (state() == GestureState::Began || state() == GestureState::Changed) {
    scale_ = d / startDistance_;
    setState(GestureState::Changed);
  }
}

void PinchRecognizer::touchesEnded(const std::vector<std::shared_ptr<pf::ui::Touch>>&, const pf::ui::Event&) {
  // A single finger left before recognition keeps the state Possible, so a new second finger
  // starts a fresh measurement.
  if (activeTouches() >= 2) return;
  if (state() == GestureState::Began || state() == GestureState::Changed)
    setState(GestureState::Ended);
  else if (activeTouches() == 0 && state() == GestureState::Possible)
    setState(GestureState::Failed);
}

void PinchRecognizer::reset() {
  startDistance_ = 0;
  scale_ = 1;
  pf::ui::GestureRecognizer::reset();
}

}  // namespace pf::map
