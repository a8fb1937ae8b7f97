// Pinches: the scale of two touches' distance.
#include <cmath>

#include "GestureInternal.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/Touch.h"

namespace pf::ui {

// Passing no view keeps the measure out of the coordinates of the recognizer's own view, which a
// pinch handler may be scaling. Fewer than two touches give 0.
double PinchGestureRecognizer::distance() const {
  const auto& touches = trackedTouches();
  if (touches.size() < 2) return 0;
  const auto a = touches[0]->locationInView(nullptr);
  const auto b = touches[1]->locationInView(nullptr);
  return std::hypot(a.x - b.x, a.y - b.y);
}

void PinchGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
  // A third touch fails a pinch that has not begun. One under way keeps its state, but
  // touchesMoved holds its scale while three are down.
  if (trackedTouches().size() > 2) {
    if (state() == GestureState::Possible) setState(GestureState::Failed);
    return;
  }
  if (trackedTouches().size() == 2 && state() == GestureState::Possible) {
    startDistance_ = distance();
    scale_ = 1;
  }
}

void PinchGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
  if (trackedTouches().size() != 2 || startDistance_ <= 0) return;
  const double d = distance();
  if (state() == GestureState::Possible) {
    // Small changes are ignored until the distance has moved by kHysteresis. The scale is still
    // taken from the starting distance: from 100 to 150 gives 1.5.
    if (isWaiting() || std::fabs(d - startDistance_) < kHysteresis) return;
    scale_ = d / startDistance_;
    setState(GestureState::Began);
  } else if (state() == GestureState::Began || state() == GestureState::Changed) {
    scale_ = d / startDistance_;
    setState(GestureState::Changed);
  }
}

void PinchGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
  // Lifting one finger ends a running pinch. Before it has begun, the recognizer fails only when
  // no active touch remains.
  if (state() == GestureState::Began || state() == GestureState::Changed) {
    setState(GestureState::Ended);
  } else if (!GestureInternal::hasActiveTouches(*this)) {
    setState(GestureState::Failed);
  }
}

void PinchGestureRecognizer::reset() {
  startDistance_ = 0;
  scale_ = 1;
  GestureRecognizer::reset();
}

}  // namespace pf::ui
