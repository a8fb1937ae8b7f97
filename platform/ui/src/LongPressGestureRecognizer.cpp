// Long presses: a touch held still for a minimum duration on the clock.
#include <cmath>

#include "GestureInternal.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/ui/GestureRecognizers.h"

namespace pf::ui {

using pf::gfx::Point;

// Turns a touch that stays put into a press: touch-down records start points and arms a one-shot
// timer on the main run loop, and its firing moves the state from Possible to Began. A move beyond
// allowable_ or a lift before that cancels the timer and fails the gesture; afterwards moves
// report Changed and a lift reports Ended. starts_ and timer_ belong to one attempt, and reset()
// clears both.
LongPressGestureRecognizer::~LongPressGestureRecognizer() { cancelTimer(); }

void LongPressGestureRecognizer::cancelTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void LongPressGestureRecognizer::touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event&) {
  for (auto& t : touches) starts_.push_back(Touch::Internal::windowLocation(*t));
  const std::size_t n = trackedTouches().size();
  if (state() != GestureState::Possible) return;
  if (n > static_cast<std::size_t>(touchesRequired_)) return setState(GestureState::Failed);
  // With two touches required, the first only records its start and the second arms the timer, so
  // the duration counts from the last finger down.
  if (n == static_cast<std::size_t>(touchesRequired_)) {
    cancelTimer();
    // The callback holds a weak reference, so a pending timer does not keep the recognizer alive.
    std::weak_ptr<LongPressGestureRecognizer> weak =
        std::static_pointer_cast<LongPressGestureRecognizer>(shared_from_this());
    timer_ = pf::core::Timer::create(minimumDuration_, false, [weak](pf::core::Timer&) {
      if (auto self = weak.lock()) self->pressed();
    });
    pf::core::RunLoop::main()->addTimer(timer_);
  }
}

void LongPressGestureRecognizer::pressed() {
  timer_.reset();
  // The gesture may have failed or lost its touches by the time the timer fires.
  if (state() == GestureState::Possible && GestureInternal::hasActiveTouches(*this)) setState(GestureState::Began);
}

void LongPressGestureRecognizer::touchesMoved(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
  if (state() == GestureState::Possible) {
    const auto& tracked = trackedTouches();
    // Touches and start points are paired by index, hence the bound on both sizes.
    for (std::size_t i = 0; i < tracked.size() && i < starts_.size(); ++i) {
      Point p = Touch::Internal::windowLocation(*tracked[i]);
      if (std::hypot(p.x - starts_[i].x, p.y - starts_[i].y) > allowable_) {
        cancelTimer();
        return setState(GestureState::Failed);
      }
    }
  } else if (state() == GestureState::Began || state() == GestureState::Changed) {
    setState(GestureState::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
  cancelTimer();
  if (state() == GestureState::Began || state() == GestureState::Changed)
    setState(GestureState::Ended);
  else
    setState(GestureState::Failed);
}

void LongPressGestureRecognizer::reset() {
  cancelTimer();
  starts_.clear();
  GestureRecognizer::reset();
}

}  // namespace pf::ui
