// Synthetic touches for tests and tools.
#include "pf/ui/TouchInjector.h"

#include <map>

#include "GestureInternal.h"
#include "pf/core/Clock.h"
#include "pf/ui/Window.h"

namespace pf::ui {

using pf::gfx::Point;

// Plays fingers on a window by building touches and sending them as events. The gesture helpers
// are made of down, move, up and wait steps; the finger steps meet in send(), which updates the
// touches and delivers one event for them together. The ids handed out by down() tie the later
// calls to the same finger. Waiting moves a virtual clock instead of sleeping.
struct TouchInjector::State {
  std::shared_ptr<Window> window;
  std::shared_ptr<pf::core::VirtualClock> clock;
  // Fingers still on the screen; send() removes them once their last event has been delivered.
  std::map<int, std::shared_ptr<Touch>> down;
  // Also keeps lifted touches, so touch() can find them until a down() starts with no finger on
  // the screen.
  std::map<int, std::shared_ptr<Touch>> all;
  int next = 1;
};

TouchInjector::TouchInjector(std::shared_ptr<Window> window, std::shared_ptr<pf::core::VirtualClock> clock)
    : s_(std::make_unique<State>()) {
  s_->window = std::move(window);
  s_->clock = std::move(clock);
}

TouchInjector::~TouchInjector() = default;

std::shared_ptr<Touch> TouchInjector::touch(int id) const {
  auto it = s_->all.find(id);
  return it == s_->all.end() ? nullptr : it->second;
}

void TouchInjector::send(const std::vector<int>& ids, const std::vector<Point>* points, int phaseValue,
                         std::optional<double> at) {
  const auto phase = static_cast<TouchPhase>(phaseValue);
  const double now = at ? *at : pf::core::monotonicNow();
  TouchSet changed;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    std::shared_ptr<Touch> t;
    if (phase == TouchPhase::Began) {
      t = std::make_shared<Touch>();
      s_->down[ids[i]] = t;
      s_->all[ids[i]] = t;
    } else {
      auto it = s_->down.find(ids[i]);
      // An id that was never put down, or was already lifted, is skipped; when no id is left, no
      // event is sent.
      if (it == s_->down.end()) continue;
      t = it->second;
    }
    // Without a point of its own, as in up() and cancel(), the touch stays where it last was.
    Point p = points && i < points->size() ? (*points)[i] : Touch::Internal::windowLocation(*t);
    Touch::Internal::set(*t, phase, p, now);
    changed.push_back(t);
  }
  if (changed.empty()) return;
  TouchSet all = changed;
  // The event carries the resting fingers too: moving one of two held fingers sends that one as
  // moved and the other as stationary.
  for (auto& [id, t] : s_->down) {
    if (std::find(changed.begin(), changed.end(), t) != changed.end()) continue;
    Touch::Internal::set(*t, TouchPhase::Stationary, Touch::Internal::windowLocation(*t), now);
    all.push_back(t);
  }
  Event event(EventType::Touches, 0, now);
  event.setTouches(all);
  s_->window->sendEvent(event);
  // Removed after delivery, so the next event does not report a lifted finger as stationary.
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
    for (int id : ids) s_->down.erase(id);
}

int TouchInjector::down(Point p, std::optional<double> at) { return down(std::vector<Point>{p}, at).front(); }

std::vector<int> TouchInjector::down(const std::vector<Point>& points, std::optional<double> at) {
  if (s_->down.empty()) s_->all.clear();
  std::vector<int> ids;
  for (std::size_t i = 0; i < points.size(); ++i) ids.push_back(s_->next++);
  send(ids, &points, static_cast<int>(TouchPhase::Began), at);
  return ids;
}

void TouchInjector::move(int id, Point p, std::optional<double> at) {
  move(std::vector<int>{id}, std::vector<Point>{p}, at);
}

void TouchInjector::move(const std::vector<int>& ids, const std::vector<Point>& points, std::optional<double> at) {
  send(ids, &points, static_cast<int>(TouchPhase::Moved), at);
}

void TouchInjector::up(int id, std::optional<double> at) { up(std::vector<int>{id}, at); }

void TouchInjector::up(const std::vector<int>& ids, std::optional<double> at) {
  send(ids, nullptr, static_cast<int>(TouchPhase::Ended), at);
}

void TouchInjector::cancel(int id) { send({id}, nullptr, static_cast<int>(TouchPhase::Cancelled)); }

void TouchInjector::wait(double seconds) {
  // Without a clock, waiting does nothing.
  if (s_->clock) s_->clock->advance(seconds);
}

void TouchInjector::tap(Point p, int taps, int fingers) {
  for (int i = 0; i < taps; ++i) {
    std::vector<Point> points;
    // The fingers land side by side, 6 apart, in a single event. The pause comes only between
    // taps, so two taps take 0.02 + 0.05 + 0.02 = 0.09 seconds.
    for (int f = 0; f < fingers; ++f) points.push_back({p.x + 6 * f, p.y});
    auto ids = down(points);
    wait(0.02);
    up(ids);
    if (i + 1 < taps) wait(0.05);
  }
}

void TouchInjector::drag(Point from, Point to, int steps, double duration) {
  // Keeps the divisions below away from zero.
  if (steps < 1) steps = 1;
  int id = down(from);
  for (int i = 1; i <= steps; ++i) {
    wait(duration / steps);
    // The last fraction is exactly 1, so the drag ends on the target: from x 10 to 110 in 4 steps
    // it visits 35, 60, 85 and 110.
    double f = double(i) / steps;
    move(id, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  up(id);
}

void TouchInjector::pinch(Point centre, double fromDistance, double toDistance, int steps, double duration) {
  if (steps < 1) steps = 1;
  // Both fingers lie on a horizontal line, each half the distance from the centre, so the midpoint
  // stays put.
  auto at = [&](double d) {
    return std::vector<Point>{{centre.x - d / 2, centre.y}, {centre.x + d / 2, centre.y}};
  };
  auto ids = down(at(fromDistance));
  for (int i = 1; i <= steps; ++i) {
    wait(duration / steps);
    move(ids, at(fromDistance + (toDistance - fromDistance) * double(i) / steps));
  }
  up(ids);
}

void TouchInjector::longPress(Point p, double duration) {
  int id = down(p);
  wait(duration);
  up(id);
}

}  // namespace pf::ui
