// Taps: a number of taps with a number of fingers.
#include <cmath>

#include "GestureInternal.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/ui/GestureRecognizers.h"

namespace pf::ui {

using pf::gfx::Point;

TapGestureRecognizer::~TapGestureRecognizer() { cancelTimer(); }

// Invalidated before it is released, since the run loop it was added to may still hold the timer.
void TapGestureRecognizer::cancelTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void TapGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event&) {
  // The next tap has begun in time; left running, the timer could fail the gesture while the
  // finger is down.
  cancelTimer();
  for (auto& t : touches) {
    Point p = Touch::Internal::windowLocation(*t);
    // Later taps must start within 45 of where the first finger of the first tap came down.
    if (taps_ > 0 && std::hypot(p.x - firstTap_.x, p.y - firstTap_.y) > 45) return setState(GestureState::Failed);
    if (taps_ == 0 && down_ == 0 && starts_.empty()) firstTap_ = p;
    starts_.push_back(p);
  }
  down_ += touches.size();
  maxDown_ = std::max(maxDown_, down_);
  // Too many fingers fail at once; too few can be told only when the last one lifts.
  if (maxDown_ > static_cast<std::size_t>(touchesRequired_)) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event&) {
  const auto& tracked = trackedTouches();
  for (auto& t : touches) {
    // Start points are paired with tracked touches by index, so both lists must keep the same
    // order.
    for (std::size_t i = 0; i < tracked.size() && i < starts_.size(); ++i) {
      if (tracked[i] != t) continue;
      Point p = Touch::Internal::windowLocation(*t);
      if (std::hypot(p.x - starts_[i].x, p.y - starts_[i].y) > kAllowableMovement)
        return setState(GestureState::Failed);
    }
  }
}

void TapGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event&) {
  // Capped because the count is unsigned and would wrap below zero.
  down_ -= std::min(down_, touches.size());
  if (down_ > 0) return;
  if (maxDown_ != static_cast<std::size_t>(touchesRequired_)) return setState(GestureState::Failed);
  ++taps_;
  // Finger counts and start points begin afresh for the next tap, while taps_ and firstTap_ carry
  // on.
  maxDown_ = 0;
  starts_.clear();
  if (taps_ >= tapsRequired_) return setState(kGestureRecognized);
  // Wait for the next tap on the clock.
  std::weak_ptr<TapGestureRecognizer> weak =
      std::static_pointer_cast<TapGestureRecognizer>(shared_from_this());
  // The weak reference lets the recognizer be destroyed while the timer is pending.
  timer_ = pf::core::Timer::create(kMaximumTapInterval, false, [weak](pf::core::Timer&) {
    if (auto self = weak.lock()) {
      self->timer_.reset();
      if (self->state() == GestureState::Possible) self->setState(GestureState::Failed);
    }
  });
  pf::core::RunLoop::main()->addTimer(timer_);
}

void TapGestureRecognizer::reset() {
  cancelTimer();
  taps_ = 0;
  down_ = 0;
  maxDown_ = 0;
  starts_.clear();
  GestureRecognizer::reset();
}

}  // namespace pf::ui
