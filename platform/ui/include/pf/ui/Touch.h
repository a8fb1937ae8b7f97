#pragma once
// Touches and events. A touch keeps its location in window coordinates and
// answers it in any view's coordinates; it belongs to the view that the
// hit test found when it began for its whole life.

#include <memory>
#include <vector>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"
#include "pf/ui/Responder.h"

namespace pf::ui {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch : public pf::core::Object {
 public:
  TouchPhase phase() const { return phase_; }
  int tapCount() const { return tapCount_; }
  double timestamp() const { return timestamp_; }  // monotonic seconds of the installed clock
  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<Window> window() const { return window_.lock(); }
  // The location in the view's coordinates (null: window coordinates).
  pf::gfx::Point locationInView(const View* view) const;
  pf::gfx::Point previousLocationInView(const View* view) const;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers() const;

  // Written by the window's event dispatch.
  struct Internal;

 private:
  friend struct Internal;
  TouchPhase phase_ = TouchPhase::Began;
  int tapCount_ = 1;
  double timestamp_ = 0;
  pf::gfx::Point location_;
  pf::gfx::Point previous_;
  std::weak_ptr<View> view_;
  std::weak_ptr<Window> window_;
  std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
};

enum class EventType { Touches, Motion, RemoteControl };

enum EventSubtype : int {
  kEventSubtypeNone = 0,
  kEventSubtypeMotionShake = 1,
  kEventSubtypeRemoteControlPlay = 100,
  kEventSubtypeRemoteControlPause = 101,
  kEventSubtypeRemoteControlStop = 102,
  kEventSubtypeRemoteControlTogglePlayPause = 103,
  kEventSubtypeRemoteControlNextTrack = 104,
  kEventSubtypeRemoteControlPreviousTrack = 105,
};

class Event {
 public:
  Event(EventType type, int subtype, double timestamp) : type_(type), subtype_(subtype), timestamp_(timestamp) {}
  EventType type() const { return type_; }
  int subtype() const { return subtype_; }
  double timestamp() const { return timestamp_; }

  // Every touch of the event (those that changed and those held still).
  const TouchSet& allTouches() const { return touches_; }
  TouchSet touchesForView(const View* view) const;
  TouchSet touchesForWindow(const Window* window) const;
  TouchSet touchesForGestureRecognizer(const GestureRecognizer* recognizer) const;

  void setTouches(TouchSet touches) { touches_ = std::move(touches); }

 private:
  EventType type_;
  int subtype_;
  double timestamp_;
  TouchSet touches_;
};

}  // namespace pf::ui
