// Drives layer animations from timers on the main run loop.
#include "AnimationDriver.h"

#include <cmath>
#include <limits>

#include "LayerInternal.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"

namespace pf::ui {

namespace {
constexpr double kTickInterval = 1.0 / 60.0;

std::shared_ptr<pf::core::Timer> scheduleOnMain(double interval, bool repeats, std::function<void()> fn) {
  auto t = pf::core::Timer::create(interval, repeats, [fn = std::move(fn)](pf::core::Timer&) { fn(); });
  pf::core::RunLoop::main()->addTimer(t);
  return t;
}
}  // namespace

AnimationDriver& AnimationDriver::shared() {
  static AnimationDriver* driver = new AnimationDriver();
  return *driver;
}

void AnimationDriver::activate(const std::shared_ptr<Layer>& layer) {
  bool known = false;
  for (auto& w : layers_)
    if (w.lock() == layer) known = true;
  if (!known) layers_.push_back(layer);
  // The layers move on at once (a new animation shows its first value), but
  // what is due to be reported runs on a later turn, never inside the setter
  // that started an animation: a completion may change anything, such as
  // reload the list that is building the row whose view animates here.
  if (!processing_) advanceLayers();
}

void AnimationDriver::defer(std::function<void()> fn) {
  queue_.push_back(std::move(fn));
  if (processing_) return;
  scheduleFlush();
}

void AnimationDriver::scheduleFlush() {
  // A timer left from another clock could lie far ahead: replace it.
  if (!flushTimer_ || !flushTimer_->isValid() || flushTimer_->fireMonotonic() > mediaTime()) {
    if (flushTimer_) flushTimer_->invalidate();
    flushTimer_ = scheduleOnMain(0, false, [this] { process(); });
  }
}

void AnimationDriver::flush() {
  while (!queue_.empty()) {
    auto batch = std::move(queue_);
    queue_.clear();
    for (auto& fn : batch) fn();
  }
}

void AnimationDriver::process() { run(true); }

void AnimationDriver::advanceLayers() { run(false); }

void AnimationDriver::run(bool deliver) {
  if (processing_) return;
  processing_ = true;
  const double now = mediaTime();
  double next = std::numeric_limits<double>::infinity();
  auto layers = layers_;
  layers_.clear();
  for (auto& w : layers) {
    auto layer = w.lock();
    if (!layer) continue;
    double n = LayerInternal::advance(*layer, now);
    if (std::isfinite(n) || LayerInternal::hasUnfinished(*layer)) {
      layers_.push_back(layer);
      next = std::min(next, n);
    }
  }
  if (deliver) flush();
  // Callbacks may have added animations (and layers) meanwhile.
  for (auto& w : layers_)
    if (auto layer = w.lock()) next = std::min(next, LayerInternal::nextEvent(*layer, now));
  processing_ = false;
  if (!queue_.empty()) {
    if (deliver) return run(true);
    scheduleFlush();
  }
  reschedule(next);
}

bool AnimationDriver::animating() const {
  for (const auto& w : layers_)
    if (auto layer = w.lock(); layer && LayerInternal::hasUnfinished(*layer)) return true;
  return false;
}

bool AnimationDriver::hasEndingAnimations() const {
  for (const auto& w : layers_)
    if (auto layer = w.lock(); layer && LayerInternal::hasEndingAnimation(*layer)) return true;
  return false;
}

void AnimationDriver::reschedule(double next) {
  const double now = mediaTime();
  if (std::isfinite(next)) {
    if (tick_ && tick_->isValid() && tick_->fireMonotonic() > now + kTickInterval) tick_->invalidate();
    if (!tick_ || !tick_->isValid()) tick_ = scheduleOnMain(kTickInterval, true, [this] {
      ++ticks_;
      process();
    });
    if (!exact_ || !exact_->isValid() || exactAt_ != next) {
      if (exact_) exact_->invalidate();
      exactAt_ = next;
      exact_ = scheduleOnMain(std::max(0.0, next - now), false, [this] {
        exactAt_ = -1;
        process();
      });
    }
  } else {
    if (tick_) tick_->invalidate();
    if (exact_) exact_->invalidate();
    tick_.reset();
    exact_.reset();
    exactAt_ = -1;
  }
}

}  // namespace pf::ui
