#pragma once
// The animation engine's clock work: it ticks at 60 Hz on the main run loop
// while animations run, fires exactly when one starts or ends, tells
// delegates, and defers stop reports to a later turn of the run loop.

#include <functional>
#include <memory>
#include <vector>

namespace pf::core {
class Timer;
}

namespace pf::ui {

class Layer;

class AnimationDriver {
 public:
  static AnimationDriver& shared();

  // A layer has animations that still have to start or end. The layers are
  // advanced at once; the reports due are delivered on a later turn.
  void activate(const std::shared_ptr<Layer>& layer);
  // A report to deliver on a later turn (or at the end of the current tick).
  void defer(std::function<void()> fn);
  // Handles starts and ends due now and delivers the reports.
  void process();
  // Whether any animation has not ended (one that never ends included).
  bool animating() const;
  // Whether an animation that ends by itself is still running.
  bool hasEndingAnimations() const;
  // Ticks so far (for a window host that redraws on each).
  unsigned long long ticks() const { return ticks_; }

 private:
  void reschedule(double next);
  void scheduleFlush();
  void flush();
  // Advances the layers; delivers the reports due when asked to, else leaves
  // them to a turn of the run loop.
  void run(bool deliver);
  void advanceLayers();
  std::vector<std::weak_ptr<Layer>> layers_;
  std::vector<std::function<void()>> queue_;
  std::shared_ptr<pf::core::Timer> tick_;
  std::shared_ptr<pf::core::Timer> exact_;
  std::shared_ptr<pf::core::Timer> flushTimer_;
  double exactAt_ = -1;
  bool processing_ = false;
  unsigned long long ticks_ = 0;
};

}  // namespace pf::ui
