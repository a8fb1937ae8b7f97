// Controls: states, touch tracking and target-action.
#include "pf/ui/Control.h"

#include <algorithm>

#include "pf/ui/Touch.h"

namespace pf::ui {

// Follows one touch at a time and turns it into highlighting and control events for the registered
// targets. The enabled, selected and highlighted flags are merged by state(), and a change to one
// calls stateDidChange(), through which a subclass such as Button updates itself. touchesBegan()
// picks the touch, touchesMoved() follows it, and touchesEnded() or touchesCancelled() lets it go;
// each sends its events through sendActionsForControlEvents().
Control::Control() = default;
Control::Control(const pf::gfx::Rect& frame) : View(frame) {}
Control::~Control() = default;

unsigned Control::state() const {
  unsigned s = kControlStateNormal;
  if (highlighted_) s |= kControlStateHighlighted;
  if (!enabled_) s |= kControlStateDisabled;
  if (selected_) s |= kControlStateSelected;
  return s;
}

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Cleared directly rather than through setHighlighted(), so that stateDidChange() runs once for
  // both changes.
  if (!enabled) highlighted_ = false;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

void Control::setContentHorizontalAlignment(ControlContentHorizontalAlignment a) {
  hAlign_ = a;
  setNeedsLayout();
}

void Control::setContentVerticalAlignment(ControlContentVerticalAlignment a) {
  vAlign_ = a;
  setNeedsLayout();
}

void Control::addTarget(std::weak_ptr<const void> owner, Action action, unsigned events) {
  if (!action || events == 0) return;
  // Taken before the owner is moved away. The bare address is only compared in removeTarget(),
  // which can so still match an entry whose owner has died.
  const void* key = owner.lock().get();
  targets_.push_back({true, std::move(owner), key, std::move(action), events});
}

void Control::addAction(Action action, unsigned events) {
  if (!action || events == 0) return;
  targets_.push_back({false, {}, nullptr, std::move(action), events});
}

// A null owner matches every entry, including those from addAction(); any other owner matches only
// its own. An entry for touch down and touch up that is removed for touch down stays for touch up.
void Control::removeTarget(const void* owner, unsigned events) {
  for (auto& t : targets_)
    if (!owner || (t.owned && t.key == owner)) t.events &= ~events;
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [](const Target& t) { return t.events == 0; }),
                 targets_.end());
}

unsigned Control::allControlEvents() const {
  unsigned mask = 0;
  for (auto& t : targets_)
    if (!t.owned || !t.owner.expired()) mask |= t.events;
  return mask;
}

void Control::sendActionsForControlEvents(unsigned events, const Event* event) {
  auto keep = shared_from_this();
  // Copy first: an action may add or remove targets.
  auto targets = targets_;
  // An entry runs once per call, even when it is registered for several of the events sent. One
  // removed by an earlier action in this loop still runs, as the copy keeps it.
  for (auto& t : targets) {
    if (!(t.events & events)) continue;
    if (t.owned) {
      auto owner = t.owner.lock();  // keeps the owner alive through the call
      if (!owner) continue;
      t.action(*this, event);
    } else {
      t.action(*this, event);
    }
  }
  // Entries of dead owners are dropped only after the calls, whichever events they were registered
  // for.
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                [](const Target& t) { return t.owned && t.owner.expired(); }),
                 targets_.end());
}

std::shared_ptr<View> Control::hitTest(pf::gfx::Point point, const Event* event) {
  // Neither a disabled control nor its subviews are found by a hit test.
  if (!enabled_) return nullptr;
  return View::hitTest(point, event);
}

bool Control::touchIsInside(const Touch& touch) const {
  const pf::gfx::Point p = touch.locationInView(this);
  // The negative inset widens the bounds on all four sides, so a finger slightly outside still
  // counts as inside.
  return bounds().insetBy(-kTouchTrackingSlop, -kTouchTrackingSlop).contains(p);
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
  if (touches.empty() || tracking_ || !enabled_) return;
  auto keep = shared_from_this();
  trackedTouch_ = touches.front();
  touchInside_ = true;
  // A false result only stops the later tracking hooks; highlighting and events go on, since they
  // depend on trackedTouch_.
  tracking_ = beginTrackingWithTouch(*trackedTouch_, &event);
  setHighlighted(true);
  // A repeated tap sends both events, so targets for a plain touch down hear it too.
  sendActionsForControlEvents(trackedTouch_->tapCount() > 1 ? kControlEventTouchDownRepeat | kControlEventTouchDown
                                                            : kControlEventTouchDown,
                              &event);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
  if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
  auto keep = shared_from_this();
  const bool inside = touchIsInside(*trackedTouch_);
  // Read before the update, since enter and exit are found by comparing the two. Leaving the
  // control sends drag outside together with drag exit.
  const bool was = touchInside_;
  touchInside_ = inside;
  setHighlighted(inside);
  if (tracking_) tracking_ = continueTrackingWithTouch(*trackedTouch_, &event);
  unsigned events = inside ? kControlEventTouchDragInside : kControlEventTouchDragOutside;
  if (inside && !was) events |= kControlEventTouchDragEnter;
  if (!inside && was) events |= kControlEventTouchDragExit;
  sendActionsForControlEvents(events, &event);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
  if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
  auto keep = shared_from_this();
  // The touch moves to a local, so trackedTouch_ is already empty when the hook and the actions
  // run.
  auto touch = std::move(trackedTouch_);
  trackedTouch_.reset();
  const bool inside = touchIsInside(*touch);
  touchInside_ = inside;
  if (tracking_) endTrackingWithTouch(touch.get(), &event);
  tracking_ = false;
  setHighlighted(false);
  // Highlighting is cleared first, so actions see the released state. An action or hook may have
  // disabled the control during the touch, and then no touch-up is sent.
  if (enabled_) sendActionsForControlEvents(inside ? kControlEventTouchUpInside : kControlEventTouchUpOutside, &event);
}

void Control::touchesCancelled(const TouchSet& touches, const Event& event) {
  if (!trackedTouch_ || std::find(touches.begin(), touches.end(), trackedTouch_) == touches.end()) return;
  auto keep = shared_from_this();
  trackedTouch_.reset();
  if (tracking_) cancelTrackingWithEvent(&event);
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  // Sent even when the control has been disabled meanwhile, unlike the touch-up events.
  sendActionsForControlEvents(kControlEventTouchCancel, &event);
}

}  // namespace pf::ui
