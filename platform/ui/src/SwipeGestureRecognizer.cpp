// Swipes: a quick stroke in an allowed direction.
#include <cmath>

#include "GestureInternal.h"
#include "pf/ui/GestureRecognizers.h"

namespace pf::ui {

using pf::gfx::Point;

void SwipeGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {
  // Extra fingers fail the gesture at once; too few do not, since the others may still land.
  if (trackedTouches().size() > static_cast<std::size_t>(touchesRequired_)) return setState(GestureState::Failed);
  startTime_ = event.timestamp();
  // Taken again for each new finger, because a landing finger moves the centroid by itself:
  // touches at x 100 and then 200 shift it to 150, which would otherwise count as 50 of travel.
  start_ = centroid();
}

void SwipeGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<Touch>>&, const Event& event) {
  if (event.timestamp() - startTime_ > kMaximumDuration) return setState(GestureState::Failed);
  evaluate(false);
}

void SwipeGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<Touch>>&, const Event& event) {
  if (state() != GestureState::Possible || isWaiting()) return;
  if (event.timestamp() - startTime_ > kMaximumDuration) return setState(GestureState::Failed);
  evaluate(true);
}

void SwipeGestureRecognizer::evaluate(bool ended) {
  if (state() != GestureState::Possible || isWaiting()) return;
  if (trackedTouches().size() != static_cast<std::size_t>(touchesRequired_)) {
    if (ended) setState(GestureState::Failed);
    return;
  }
  Point c = centroid();
  const double dx = c.x - start_.x, dy = c.y - start_.y;
  unsigned dir = 0;
  double along = 0, across = 0;
  if (std::fabs(dx) >= std::fabs(dy)) {
    dir = dx >= 0 ? kSwipeDirectionRight : kSwipeDirectionLeft;
    along = std::fabs(dx);
    across = std::fabs(dy);
  } else {
    dir = dy >= 0 ? kSwipeDirectionDown : kSwipeDirectionUp;
    along = std::fabs(dy);
    across = std::fabs(dx);
  }
  if (along >= kMinimumDistance) {
    // The stroke must be allowed and at most half as far across as along. Once the minimum
    // distance is reached, dx 60 with dy 20 passes as a right swipe (20 <= 30), while dy 40 fails.
    // A stroke that fails here gets no second chance by straightening later.
    if ((direction_ & dir) && across <= along / 2) {
      recognized_ = dir;
      setState(kGestureRecognized);
    } else {
      setState(GestureState::Failed);
    }
  } else if (ended) {
    setState(GestureState::Failed);
  }
}

void SwipeGestureRecognizer::reset() {
  recognized_ = 0;
  GestureRecognizer::reset();
}

}  // namespace pf::ui
