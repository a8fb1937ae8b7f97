// Touch delivery to recognisers and views, and the recognisers' arena.
#include <algorithm>
#include <cmath>
#include <map>

#include "GestureInternal.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/View.h"
#include "pf/ui/Window.h"

namespace pf::ui {

using pf::gfx::Point;

namespace {
// Longest gap between the last lift and a new touch for the count to go on. With a lift at time
// 10.0 and slop kept, a touch at 10.3 counts as tap 2, one at 10.4 as tap 1 again.
constexpr double kTapInterval = 0.35;
constexpr double kTapSlop = 45;

// A recogniser in one of these states takes no more touches until reset() has put it back to
// Possible.
bool isTerminal(GestureState s) {
  return s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed;
}
bool finished(const Touch& t) { return t.phase() == TouchPhase::Ended || t.phase() == TouchPhase::Cancelled; }

// The drag recogniser of a scroll view around the touch's view that can
// scroll, delays its content's touches and takes this touch; a touch on
// content waits for it (a drag that starts on a control scrolls without
// the control acting on the touch). Null when no scroll view holds it.
std::shared_ptr<GestureRecognizer> holdingPan(const View* view, const Touch& touch) {
  // The search starts above the touched view, so a touch on the scroll view itself is not held for
  // its own drag. With nested scroll views the innermost one that qualifies is returned.
  for (auto v = view ? view->superview() : nullptr; v; v = v->superview()) {
    auto sv = std::dynamic_pointer_cast<ScrollView>(v);
    if (!sv || !sv->holdsContentTouches()) continue;
    std::shared_ptr<GestureRecognizer> pan = sv->panGestureRecognizer();
    if (pan && Touch::Internal::hasRecognizer(touch, pan.get())) return pan;
  }
  return nullptr;
}
}  // namespace

// Each hold timer's callback captures this dispatcher as a raw pointer, so no timer may fire once
// it is gone.
EventDispatcher::~EventDispatcher() {
  for (auto& r : touches_)
    if (r.holdTimer) r.holdTimer->invalidate();
}

// The pointer serves only as a key to compare with and is not read, so a timer for a touch whose
// record has gone finds nothing and returns.
void EventDispatcher::releaseHeld(const Touch* t) {
  Record* r = record(t);
  if (!r || !r->held) return;
  r->held = false;
  r->holdTimer.reset();
  // A recogniser has already taken the touch from its view, or it has ended; either way the view
  // gets no late beginning.
  if (r->viewCancelled || finished(*r->touch)) return;
  auto touch = r->touch;
  auto v = touch->view();
  if (!v) return;
  // Set before the view is called: if its handler leads to a recognition, recognized() then knows
  // that this view must be sent a cancel.
  r->deliveredToView = true;
  auto keepWindow = window_.window();
  Event event(EventType::Touches, 0, pf::core::monotonicNow());
  event.setTouches({touch});
  v->touchesBegan({touch}, event);
}

// The result points into touches_ and is invalid once a record is added or removed.
EventDispatcher::Record* EventDispatcher::record(const Touch* t) {
  for (auto& r : touches_)
    if (r.touch.get() == t) return &r;
  return nullptr;
}

bool EventDispatcher::isEngaged(const GestureRecognizer& g) const {
  for (auto& a : arena_)
    if (a.get() == &g) return true;
  return false;
}

// New touches are first bound to a view and to recognisers, then the recognisers see the event,
// then the views. A recogniser that takes a touch in this event can thus stop the view from
// getting it.
void EventDispatcher::dispatch(const Event& event) {
  auto keepWindow = window_.window();
  // While this is set, cleanup() returns at once, so recognisers that finish during the event stay
  // in the arena, unreset, until the end of dispatch.
  dispatching_ = true;
  const double now = event.timestamp();
  TouchSet began, moved, ended, cancelled;
  for (auto& t : event.allTouches()) {
    switch (t->phase()) {
      case TouchPhase::Began: {
        Point p = Touch::Internal::windowLocation(*t);
        int taps = 1;
        if (lastTapTime_ >= 0 && now - lastTapTime_ <= kTapInterval &&
            std::hypot(p.x - lastTapPoint_.x, p.y - lastTapPoint_.y) <= kTapSlop)
          taps = lastTapCount_ + 1;
        auto view = window_.hitTest(window_.convertPointFromView(p, nullptr), &event);
        Touch::Internal::setTarget(*t, view, keepWindow, taps);
        // Each recogniser from the hit view up to the root may share the touch. One that waits on
        // others or has finished is passed over, since its old gesture is not yet reset.
        for (auto v = view; v; v = v->superview()) {
          for (auto& g : v->gestureRecognizers()) {
            if (!g->isEnabled() || GestureInternal::isWaiting(*g) || isTerminal(g->state())) continue;
            if (auto d = g->delegate(); d && !d->shouldReceiveTouch(*g, *t)) continue;
            Touch::Internal::addRecognizer(*t, g);
            GestureInternal::addTouch(*g, t);
            // A second finger on the same recogniser must not enter it twice.
            if (!isEngaged(*g)) arena_.push_back(g);
          }
        }
        Record rec;
        rec.touch = t;
        // This has to follow the loop above: holdingPan() accepts a drag only if it is already
        // attached to this touch.
        if (auto pan = holdingPan(view.get(), *t)) {
          rec.held = true;
          rec.holdingPan = pan;
          const Touch* key = t.get();
          rec.holdTimer = pf::core::Timer::create(ScrollView::kContentTouchDelay, false,
                                                  [this, key](pf::core::Timer&) { releaseHeld(key); });
          pf::core::RunLoop::main()->addTimer(rec.holdTimer);
        }
        touches_.push_back(std::move(rec));
        began.push_back(t);
        break;
      }
      case TouchPhase::Moved:
        moved.push_back(t);
        break;
      case TouchPhase::Ended:
        ended.push_back(t);
        break;
      case TouchPhase::Cancelled:
        cancelled.push_back(t);
        break;
      default:
        break;
    }
  }

  // Recognisers first.
  auto forRecognizer = [](const TouchSet& set, const GestureRecognizer* g) {
    TouchSet out;
    for (auto& t : set)
      if (Touch::Internal::hasRecognizer(*t, g)) out.push_back(t);
    return out;
  };
  for (auto& g : std::vector<std::shared_ptr<GestureRecognizer>>(arena_)) {
    using Fn = void (GestureRecognizer::*)(const TouchSet&, const Event&);
    const std::pair<const TouchSet*, Fn> phases[] = {{&began, &GestureRecognizer::touchesBegan},
                                                     {&moved, &GestureRecognizer::touchesMoved},
                                                     {&ended, &GestureRecognizer::touchesEnded},
                                                     {&cancelled, &GestureRecognizer::touchesCancelled}};
    for (auto& [set, fn] : phases) {
      // Asked again before every phase, because the handler of an earlier phase may have finished
      // or disabled the recogniser.
      if (!g->isEnabled() || isTerminal(g->state())) break;
      TouchSet mine = forRecognizer(*set, g.get());
      if (!mine.empty()) ((*g).*fn)(mine, event);
    }
  }

  // Then the views, each with its own touches.
  auto deliver = [&](const TouchSet& set, TouchPhase phase) {
    // Touches are gathered by view, so a view with two moving fingers gets one call holding both.
    std::vector<std::pair<std::shared_ptr<View>, TouchSet>> groups;
    for (auto& t : set) {
      Record* r = record(t.get());
      if (!r || r->viewCancelled) continue;
      auto v = t->view();
      if (!v) continue;
      if (r->held) {
        // A held touch that no drag took: lifted, it was a tap, and its view
        // sees it begin now; moved when the drag can no longer take it (it
        // failed), the same; cancelled, the view never saw it.
        auto pan = r->holdingPan.lock();
        // The drag can no longer claim the touch if it is gone, has failed or has left the arena.
        const bool dragOut = !pan || pan->state() == GestureState::Failed || !isEngaged(*pan);
        // While the drag is still Possible, a beginning or a move is kept from the view and the
        // touch stays held. A lift goes on below, so the view gets touchesBegan and then
        // touchesEnded within this one event.
        if (phase == TouchPhase::Cancelled || (phase != TouchPhase::Ended && !dragOut)) continue;
        if (r->holdTimer) r->holdTimer->invalidate();
        r->holdTimer.reset();
        r->held = false;
        r->deliveredToView = true;
        v->touchesBegan({t}, event);
        // The view's own handler may have set off a recognition that cancelled this touch; no end
        // or move may follow then.
        if (r->viewCancelled) continue;
        // The beginning was just delivered above, and grouping the touch would send it twice.
        if (phase == TouchPhase::Began) continue;
      }
      // A view that never saw a touch begin hears nothing of its later phases.
      if (phase != TouchPhase::Began && !r->deliveredToView) continue;
      if (phase == TouchPhase::Began) r->deliveredToView = true;
      auto it = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == v; });
      if (it == groups.end())
        groups.push_back({v, {t}});
      else
        it->second.push_back(t);
    }
    for (auto& [v, ts] : groups) {
      switch (phase) {
        case TouchPhase::Began:
          v->touchesBegan(ts, event);
          break;
        case TouchPhase::Moved:
          v->touchesMoved(ts, event);
          break;
        case TouchPhase::Ended:
          v->touchesEnded(ts, event);
          break;
        default:
          v->touchesCancelled(ts, event);
          break;
      }
    }
  };
  deliver(began, TouchPhase::Began);
  deliver(moved, TouchPhase::Moved);
  deliver(ended, TouchPhase::Ended);
  deliver(cancelled, TouchPhase::Cancelled);

  for (auto& t : ended) {
    lastTapTime_ = now;
    lastTapPoint_ = Touch::Internal::windowLocation(*t);
    lastTapCount_ = t->tapCount();
  }
  // A touch cancelled while held still has its timer running, which has to stop before the record
  // is dropped.
  for (auto& r : touches_)
    if (finished(*r.touch) && r.holdTimer) r.holdTimer->invalidate();
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(), [](const Record& r) { return finished(*r.touch); }),
                 touches_.end());
  // Cleared first, because cleanup() does nothing while it is set.
  dispatching_ = false;
  cleanup();
}

// Only a rival in progress blocks. One that has already Ended does not, and neither does one that
// a delegate lets run along with g.
bool EventDispatcher::isBlocked(GestureRecognizer& g) {
  for (auto& other : arena_) {
    if (other.get() == &g) continue;
    auto s = other->state();
    if ((s == GestureState::Began || s == GestureState::Changed) && !GestureInternal::simultaneous(g, *other))
      return true;
  }
  return false;
}

void EventDispatcher::recognized(GestureRecognizer& g) {
  // A copy is walked, since forceFail() reports to failed(), which can complete other recognisers
  // and clean up the arena.
  for (auto& other : std::vector<std::shared_ptr<GestureRecognizer>>(arena_)) {
    if (other.get() == &g || other->state() != GestureState::Possible) continue;
    // A recogniser that requires g to fail loses here even when a delegate would let both run
    // together.
    if (GestureInternal::requiresFailureOf(*other, g) || !GestureInternal::simultaneous(g, *other))
      GestureInternal::forceFail(*other);
  }
  if (!g.cancelsTouchesInView()) return;
  Event cancelEvent(EventType::Touches, 0, 0);
  for (auto& r : touches_) {
    if (r.viewCancelled || !Touch::Internal::hasRecognizer(*r.touch, &g)) continue;
    // Marked even if the view has seen nothing yet: this keeps a held touch from being delivered
    // when its timer fires.
    r.viewCancelled = true;
    if (!r.deliveredToView) continue;
    if (auto v = r.touch->view()) {
      cancelEvent.setTouches({r.touch});
      v->touchesCancelled({r.touch}, cancelEvent);
    }
  }
}

// Completes the recognisers that waited for g, each once none of its other requirements can still
// recognise. A single tap waiting on a double tap goes ahead here when the double tap fails.
void EventDispatcher::failed(GestureRecognizer& g) {
  for (auto& other : std::vector<std::shared_ptr<GestureRecognizer>>(arena_)) {
    if (other.get() == &g || !GestureInternal::isWaiting(*other)) continue;
    if (!GestureInternal::requiresFailureOf(*other, g)) continue;
    if (!GestureInternal::requiredStillPossible(*other, *this)) GestureInternal::completePending(*other);
  }
  // A failure outside an event, such as one from setEnabled(), has no end of dispatch to tidy up
  // after it.
  if (!dispatching_) cleanup();
}

void EventDispatcher::cleanup() {
  if (dispatching_) return;
  for (auto& g : arena_) GestureInternal::dropFinishedTouches(*g);
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t i = 0; i < arena_.size(); ++i) {
      auto g = arena_[i];
      // A recogniser still Possible stays even with no touch left, so a pending recognition can be
      // completed later. A finished one stays while a finger is down, so that finger cannot start
      // it afresh.
      if (!isTerminal(g->state()) || GestureInternal::hasActiveTouches(*g)) continue;
      // A recogniser that others wait for stays until they are decided.
      arena_.erase(arena_.begin() + static_cast<std::ptrdiff_t>(i));
      GestureInternal::resetState(*g);
      // The removal shifted the indexes, so the scan starts over, until a whole pass removes
      // nothing.
      changed = true;
      break;
    }
  }
}

}  // namespace pf::ui
