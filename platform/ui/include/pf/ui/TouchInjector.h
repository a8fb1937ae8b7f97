#pragma once
// Drives a window with synthetic touches, as a finger would: single touches
// down, moved and up, several touches at once, and the common gestures. With
// a virtual clock the gestures advance it between their steps (so timers such
// as a long press fire); without one, time does not move.

#include <memory>
#include <optional>
#include <vector>

#include "pf/gfx/Geometry.h"

namespace pf::core {
class VirtualClock;
}

namespace pf::ui {

class Touch;
class Window;

class TouchInjector {
 public:
  explicit TouchInjector(std::shared_ptr<Window> window, std::shared_ptr<pf::core::VirtualClock> clock = nullptr);
  ~TouchInjector();

  // One touch at a window point; returns its id. `at` is when the finger
  // did it, in seconds of the installed clock (a window system stamps its
  // input events as they happen); without it the touch is stamped now.
  int down(pf::gfx::Point p, std::optional<double> at = std::nullopt);
  void move(int id, pf::gfx::Point p, std::optional<double> at = std::nullopt);
  void up(int id, std::optional<double> at = std::nullopt);
  void cancel(int id);
  // Several touches in one event.
  std::vector<int> down(const std::vector<pf::gfx::Point>& points, std::optional<double> at = std::nullopt);
  void move(const std::vector<int>& ids, const std::vector<pf::gfx::Point>& points,
            std::optional<double> at = std::nullopt);
  void up(const std::vector<int>& ids, std::optional<double> at = std::nullopt);

  // The touch behind an id (while it is down, and after until the next gesture).
  std::shared_ptr<Touch> touch(int id) const;

  // Taps: `taps` quick taps (0.05 s apart) with `fingers` touches each.
  void tap(pf::gfx::Point p, int taps = 1, int fingers = 1);
  // A stroke from one point to another in `steps` moves over `duration` seconds.
  void drag(pf::gfx::Point from, pf::gfx::Point to, int steps = 10, double duration = 0.2);
  void swipe(pf::gfx::Point from, pf::gfx::Point to) { drag(from, to, 4, 0.1); }
  void pan(pf::gfx::Point from, pf::gfx::Point to, int steps = 10, double duration = 0.5) {
    drag(from, to, steps, duration);
  }
  // Two fingers about a centre, side by side, from one distance apart to
  // another in `steps` moves over `duration` seconds, then lifted.
  void pinch(pf::gfx::Point centre, double fromDistance, double toDistance, int steps = 10, double duration = 0.3);
  // Holds a touch at the point for `duration` seconds, then lifts it.
  void longPress(pf::gfx::Point p, double duration);
  // Advances the clock (when there is one).
  void wait(double seconds);

 private:
  void send(const std::vector<int>& ids, const std::vector<pf::gfx::Point>* points, int phase,
            std::optional<double> at = std::nullopt);
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace pf::ui
