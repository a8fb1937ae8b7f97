// Pans: a drag with translation and velocity.
#include <cmath>

#include "GestureInternal.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/View.h"

namespace pf::ui {

using pf::gfx::Point;

namespace {
// Follows the centroid of the touches and begins a drag once it is kHysteresis away from start_.
// origin_ is the zero point of the translation and can be moved by the caller, while start_ serves
// the threshold alone. samples_ holds recent centroids with their event times, from which the
// velocity is taken.
constexpr double kVelocityWindow = 0.1;
}

// Speed is measured on the times the touches carry (when the finger moved),
// not on when they are handled: a program that takes a quick stroke's moves
// late, or several at once, still sees the stroke's own speed.
void PanGestureRecognizer::sample(double now) {
  // Old samples go while the second one is itself a full window old. With samples at 0, 0.06, 0.12
  // and 0.18, the last makes 0.06 old enough to drop 0, and 0.06 stays as the first.
  samples_.push_back({now, centroid()});
  while (samples_.size() > 2 && now - samples_[1].time >= kVelocityWindow) samples_.erase(samples_.begin());
}

void PanGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<Touch>>&, const Event& event) {
  // Too many touches fail a pan that has not begun; a running one goes on.
  if (trackedTouches().size() > maxTouches_) {
    if (state() == GestureState::Possible) setState(GestureState::Failed);
    return;
  }
  // The drag is measured from where the touches are now.
  Point c = centroid();
  if (state() == GestureState::Possible) {
    start_ = c;
    origin_ = c;
  }
  // A new finger makes the centroid jump, which older samples would turn into false speed.
  samples_.clear();
  sample(event.timestamp());
}

void PanGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<Touch>>&, const Event& event) {
  sample(event.timestamp());
  if (state() == GestureState::Possible) {
    if (isWaiting() || trackedTouches().size() < minTouches_) return;
    Point c = centroid();
    if (std::hypot(c.x - start_.x, c.y - start_.y) >= kHysteresis) setState(GestureState::Began);
  } else if (state() == GestureState::Began || state() == GestureState::Changed) {
    setState(GestureState::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
  // The drag lasts until the last finger lifts.
  if (GestureInternal::hasActiveTouches(*this)) return;
  if (state() == GestureState::Began || state() == GestureState::Changed)
    setState(GestureState::Ended);
  else
    setState(GestureState::Failed);
}

void PanGestureRecognizer::touchesCancelled(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {
  GestureRecognizer::touchesCancelled(touches, event);
}

Point PanGestureRecognizer::translationInView(const View* view) const {
  Point c = centroid();
  if (!view) return {c.x - origin_.x, c.y - origin_.y};
  // Both points are converted before subtracting, so the view's offset cancels out while its scale
  // still counts.
  Point a = view->convertPointFromView(c, nullptr);
  Point b = view->convertPointFromView(origin_, nullptr);
  return {a.x - b.x, a.y - b.y};
}

// Moves origin_ so that the translation reads t right now: with the centroid at x 50, t = 10 puts
// the origin at 40.
void PanGestureRecognizer::setTranslation(Point t, const View* view) {
  Point c = centroid();
  if (!view) {
    origin_ = {c.x - t.x, c.y - t.y};
    return;
  }
  Point a = view->convertPointFromView(c, nullptr);
  origin_ = view->convertPointToView(Point{a.x - t.x, a.y - t.y}, nullptr);
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
  if (samples_.size() < 2) return {};
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  const double dt = last.time - first.time;
  // Samples with equal times would divide by zero.
  if (dt <= 0) return {};
  Point a = first.point, b = last.point;
  if (view) {
    a = view->convertPointFromView(a, nullptr);
    b = view->convertPointFromView(b, nullptr);
  }
  return {(b.x - a.x) / dt, (b.y - a.y) / dt};
}

// start_ and origin_ can stay, since the next touch in the Possible state sets both.
void PanGestureRecognizer::reset() {
  samples_.clear();
  GestureRecognizer::reset();
}

}  // namespace pf::ui
