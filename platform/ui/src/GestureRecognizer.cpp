// The gesture recogniser state machine.
#include "pf/ui/GestureRecognizer.h"

#include <algorithm>

#include "GestureInternal.h"
#include "pf/ui/View.h"
#include "pf/ui/Window.h"

namespace pf::ui {

using pf::gfx::Point;

GestureRecognizerDelegate::~GestureRecognizerDelegate() = default;
GestureRecognizer::GestureRecognizer() = default;
GestureRecognizer::~GestureRecognizer() = default;

// Null while the recogniser has no view or its view is in no window. The state machine then runs
// without rivals: nothing blocks it and it waits for nobody.
EventDispatcher* arenaFor(const GestureRecognizer& g) {
  auto v = g.view();
  if (!v) return nullptr;
  auto w = v->window();
  return w ? &w->dispatcher() : nullptr;
}

// The action runs only while its owner lives; addAction() stores one without an owner, which
// removeTargets() never removes.
void GestureRecognizer::addTarget(std::weak_ptr<const void> owner, Action action) {
  if (action) targets_.push_back({true, std::move(owner), std::move(action)});
}

void GestureRecognizer::addAction(Action action) {
  if (action) targets_.push_back({false, {}, std::move(action)});
}

void GestureRecognizer::removeTargets(const void* owner) {
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                [owner](const Target& t) {
                                  // Entries whose owner has died go too, whichever owner was asked
                                  // for.
                                  return t.owned && (t.owner.expired() || t.owner.lock().get() == owner);
                                }),
                 targets_.end());
}

// Switching off ends the gesture: one in progress is Cancelled and its actions run, one still
// Possible fails, which lets recognisers waiting for it go on.
void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (enabled) return;
  if (state_ == GestureState::Began || state_ == GestureState::Changed)
    setState(GestureState::Cancelled);
  else if (state_ == GestureState::Possible)
    setState(GestureState::Failed);
  // Cancelling does not tidy the arena by itself as failing does. During an event this call does
  // nothing and the end of dispatch does the work.
  if (auto a = arenaFor(*this)) a->cleanup();
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
  // Requiring itself would make it wait for its own failure and never recognise.
  if (other && other.get() != this) required_.push_back(other);
}

// The mean of the touches in window coordinates: (10, 20) and (30, 40) give (20, 30). With no
// touches left the last mean is kept, so an action run after the lift still gets a place.
Point GestureRecognizer::centroid() const {
  if (touches_.empty()) return lastCentroid_;
  double x = 0, y = 0;
  for (auto& t : touches_) {
    Point p = Touch::Internal::windowLocation(*t);
    x += p.x;
    y += p.y;
  }
  return {x / double(touches_.size()), y / double(touches_.size())};
}

Point GestureRecognizer::locationInView(const View* view) const {
  Point p = centroid();
  return view ? view->convertPointFromView(p, nullptr) : p;
}

std::size_t GestureRecognizer::numberOfTouches() const { return touches_.size(); }

Point GestureRecognizer::locationOfTouch(std::size_t index, const View* view) const {
  if (index >= touches_.size()) return {};
  return touches_[index]->locationInView(view);
}

void GestureRecognizer::touchesCancelled(const std::vector<std::shared_ptr<Touch>>&, const Event&) {
  if (state_ == GestureState::Began || state_ == GestureState::Changed)
    setState(GestureState::Cancelled);
  else if (state_ == GestureState::Possible)
    setState(GestureState::Failed);
}

// Sets the fields directly, so no action runs and the arena is not told. The centroid is saved
// before the touches it is computed from are cleared.
void GestureRecognizer::reset() {
  state_ = GestureState::Possible;
  pending_ = GestureState::Possible;
  if (!touches_.empty()) lastCentroid_ = centroid();
  touches_.clear();
}

void GestureRecognizer::performActions() {
  // A copy, because an action may add or remove targets.
  auto targets = targets_;
  for (auto& t : targets) {
    if (t.owned && t.owner.expired()) continue;
    t.action(*this);
  }
}

// A recognition may be put off: if a single tap sets Ended while a double tap it requires is still
// Possible, Ended goes into pending_ and state_ stays Possible. When the double tap fails,
// completePending() carries it out.
void GestureRecognizer::setState(GestureState s) {
  // Actions and delegates may drop the last owner, so the object holds itself. It must therefore
  // be owned by a shared_ptr.
  auto keep = std::static_pointer_cast<GestureRecognizer>(shared_from_this());
  // Ended counts as a recognition only straight from Possible, as for a tap; after Began or
  // Changed it just closes the gesture.
  const bool recognition = s == GestureState::Began || (s == GestureState::Ended && state_ == GestureState::Possible);
  EventDispatcher* arena = arenaFor(*this);
  if (state_ == GestureState::Possible && pending_ != GestureState::Possible) {
    // Waiting for a required recogniser to fail.
    if (s == GestureState::Changed) return;
    // A waiting recogniser has run no actions, so a cancel becomes a plain failure that nobody
    // hears as Cancelled.
    if (s != GestureState::Failed && !recognition) s = GestureState::Failed;
    if (recognition) {
      // The later state replaces the earlier: Began and then Ended while waiting leaves Ended, and
      // the actions run once, with Ended.
      pending_ = s;
      return;
    }
  }
  if (recognition) {
    if (state_ != GestureState::Possible) return;
    auto d = delegate_.lock();
    if ((d && !d->gestureRecognizerShouldBegin(*this)) || Access::anyRequiredRecognized(*this)) {
      s = GestureState::Failed;
    } else if (arena && Access::requiredStillPossible(*this, *arena)) {
      pending_ = s;
      return;
    } else {
      commitRecognition(s);
      return;
    }
  }
  if (s == GestureState::Failed) {
    // Already finished: failing again would notify the waiting recognisers twice.
    if (state_ == GestureState::Failed || state_ == GestureState::Ended || state_ == GestureState::Cancelled) return;
    state_ = GestureState::Failed;
    pending_ = GestureState::Possible;
    if (arena) arena->failed(*this);
    return;
  }
  if (state_ != GestureState::Began && state_ != GestureState::Changed) return;  // nothing in progress
  state_ = s;
  performActions();
}

// The last hurdle for a direct and a delayed recognition alike: a rival in progress that may not
// run together with this one turns it into a failure.
void GestureRecognizer::commitRecognition(GestureState s) {
  EventDispatcher* arena = arenaFor(*this);
  pending_ = GestureState::Possible;
  if (arena && arena->isBlocked(*this)) {
    state_ = GestureState::Failed;
    arena->failed(*this);
    return;
  }
  // Set before rivals are failed, because those waiting on this recogniser look at its state, and
  // before the actions, which read it.
  state_ = s;
  if (arena) arena->recognized(*this);
  performActions();
}

// --- Access ---

void GestureRecognizer::Access::setView(GestureRecognizer& g, const std::shared_ptr<View>& view) { g.view_ = view; }

void GestureRecognizer::Access::addTouch(GestureRecognizer& g, const std::shared_ptr<Touch>& touch) {
  if (std::find(g.touches_.begin(), g.touches_.end(), touch) == g.touches_.end()) g.touches_.push_back(touch);
}

void GestureRecognizer::Access::dropFinishedTouches(GestureRecognizer& g) {
  // Taken while the lifted touches still count, so the place of the gesture outlasts them.
  if (!g.touches_.empty()) g.lastCentroid_ = g.centroid();
  g.touches_.erase(std::remove_if(g.touches_.begin(), g.touches_.end(),
                                  [](const std::shared_ptr<Touch>& t) {
                                    return t->phase() == TouchPhase::Ended || t->phase() == TouchPhase::Cancelled;
                                  }),
                   g.touches_.end());
}

bool GestureRecognizer::Access::hasActiveTouches(const GestureRecognizer& g) {
  for (auto& t : g.touches_)
    if (t->phase() != TouchPhase::Ended && t->phase() != TouchPhase::Cancelled) return true;
  return false;
}

bool GestureRecognizer::Access::requiresFailureOf(const GestureRecognizer& g, const GestureRecognizer& other) {
  for (auto& w : g.required_)
    if (w.lock().get() == &other) return true;
  return false;
}

bool GestureRecognizer::Access::anyRequiredRecognized(const GestureRecognizer& g) {
  for (auto& w : g.required_)
    if (auto r = w.lock()) {
      auto s = r->state();
      if (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended) return true;
    }
  return false;
}

// A required recogniser that is disabled or outside the arena cannot recognise now, so waiting for
// it would never end.
bool GestureRecognizer::Access::requiredStillPossible(const GestureRecognizer& g, const EventDispatcher& arena) {
  for (auto& w : g.required_)
    if (auto r = w.lock())
      if (r->state() == GestureState::Possible && r->isEnabled() && arena.isEngaged(*r)) return true;
  return false;
}

// The new state is stored before failed() is called, so a repeated call returns at the first line.
void GestureRecognizer::Access::forceFail(GestureRecognizer& g) {
  if (g.state_ != GestureState::Possible) return;
  g.state_ = GestureState::Failed;
  g.pending_ = GestureState::Possible;
  if (auto a = arenaFor(g)) a->failed(g);
}

// Checks again what may have changed during the wait. The delegate, already asked when the
// recognition was put off, is asked a second time.
void GestureRecognizer::Access::completePending(GestureRecognizer& g) {
  if (g.state_ != GestureState::Possible || g.pending_ == GestureState::Possible) return;
  auto keep = std::static_pointer_cast<GestureRecognizer>(g.shared_from_this());
  if (anyRequiredRecognized(g)) return forceFail(g);
  auto d = g.delegate_.lock();
  GestureState s = g.pending_;
  if (d && !d->gestureRecognizerShouldBegin(g)) return forceFail(g);
  g.commitRecognition(s);
}

void GestureRecognizer::Access::resetState(GestureRecognizer& g) { g.reset(); }

// One delegate's consent is enough; with no delegate on either side the two exclude each other.
bool GestureRecognizer::Access::simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
  auto da = a.delegate_.lock();
  auto db = b.delegate_.lock();
  return (da && da->shouldRecognizeSimultaneously(a, b)) || (db && db->shouldRecognizeSimultaneously(b, a));
}

}  // namespace pf::ui
