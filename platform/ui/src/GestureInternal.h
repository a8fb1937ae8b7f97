#pragma once
// The event dispatch's access to gesture recognisers and touches.

#include <memory>
#include <vector>

#include "pf/core/Timer.h"
#include "pf/ui/GestureRecognizer.h"
#include "pf/ui/Touch.h"

namespace pf::ui {

class EventDispatcher;

struct GestureRecognizer::Access {
  static void setView(GestureRecognizer& g, const std::shared_ptr<View>& view);
  static void addTouch(GestureRecognizer& g, const std::shared_ptr<Touch>& touch);
  // Drops touches that ended or were cancelled (after an event was handled).
  static void dropFinishedTouches(GestureRecognizer& g);
  static bool hasActiveTouches(const GestureRecognizer& g);
  static bool isWaiting(const GestureRecognizer& g) { return g.pending_ != GestureState::Possible; }
  static bool requiresFailureOf(const GestureRecognizer& g, const GestureRecognizer& other);
  static bool anyRequiredRecognized(const GestureRecognizer& g);
  static bool requiredStillPossible(const GestureRecognizer& g, const EventDispatcher& arena);
  // Fails the recogniser without asking anyone (a rival won).
  static void forceFail(GestureRecognizer& g);
  // Completes a recognition that waited for required failures.
  static void completePending(GestureRecognizer& g);
  static void resetState(GestureRecognizer& g);
  static bool simultaneous(GestureRecognizer& a, GestureRecognizer& b);
};
using GestureInternal = GestureRecognizer::Access;

struct Touch::Internal {
  static void set(Touch& t, TouchPhase phase, pf::gfx::Point windowPoint, double timestamp) {
    t.phase_ = phase;
    if (phase == TouchPhase::Began) {
      t.previous_ = windowPoint;
    } else {
      t.previous_ = t.location_;
    }
    t.location_ = windowPoint;
    t.timestamp_ = timestamp;
  }
  static void setTarget(Touch& t, const std::shared_ptr<View>& view, const std::shared_ptr<Window>& window,
                        int tapCount) {
    t.view_ = view;
    t.window_ = window;
    t.tapCount_ = tapCount;
  }
  static void addRecognizer(Touch& t, const std::shared_ptr<GestureRecognizer>& g) { t.recognizers_.push_back(g); }
  static bool hasRecognizer(const Touch& t, const GestureRecognizer* g) {
    for (auto& w : t.recognizers_)
      if (w.lock().get() == g) return true;
    return false;
  }
  static pf::gfx::Point windowLocation(const Touch& t) { return t.location_; }
};

// Touch delivery and the coordination of the recognisers that share touches.
class EventDispatcher {
 public:
  explicit EventDispatcher(Window& window) : window_(window) {}
  ~EventDispatcher();
  void dispatch(const Event& event);

  bool isEngaged(const GestureRecognizer& g) const;
  bool isBlocked(GestureRecognizer& g);
  void recognized(GestureRecognizer& g);
  void failed(GestureRecognizer& g);
  // Resets and releases recognisers that are done with their touches.
  void cleanup();

 private:
  struct Record {
    std::shared_ptr<Touch> touch;
    bool deliveredToView = false;
    bool viewCancelled = false;
    // Held back from its view while a scroll view decides whether it drags.
    bool held = false;
    std::weak_ptr<GestureRecognizer> holdingPan;
    std::shared_ptr<pf::core::Timer> holdTimer;
  };
  Record* record(const Touch* t);
  // Delivers a held touch's beginning to its view (the hold ran out).
  void releaseHeld(const Touch* t);
  Window& window_;
  std::vector<Record> touches_;
  std::vector<std::shared_ptr<GestureRecognizer>> arena_;
  bool dispatching_ = false;
  double lastTapTime_ = -1;
  pf::gfx::Point lastTapPoint_;
  int lastTapCount_ = 0;
};

// The dispatcher that coordinates a recogniser (its view's window), or null.
EventDispatcher* arenaFor(const GestureRecognizer& g);

}  // namespace pf::ui
