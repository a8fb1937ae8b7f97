// Layers: tree, model properties, actions and running animations.
#include "pf/ui/Layer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "AnimationDriver.h"
#include "LayerInternal.h"
#include "pf/gfx/Image.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/MediaTimingFunction.h"
#include "pf/ui/Transaction.h"
#include "pf/ui/View.h"

namespace pf::ui {

namespace {
// Slack for clock comparisons, so a frame that lands a rounding error before a start or end still
// counts as having reached it.
constexpr double kEpsilon = 1e-9;

// Layers belong to the main thread; so does the count.
std::uint64_t drawingChanges = 0;

// Hands the callbacks to the driver's deferred queue, so that delegates and listeners do not run
// in the middle of a change to a layer's animation list. The captured record keeps the animation
// alive even if the layer is gone by then.
void reportStop(const std::shared_ptr<Layer::Running>& r, bool finished) {
  AnimationDriver::shared().defer([r, finished] {
    if (auto d = r->animation->delegate()) d->animationDidStop(*r->animation, finished);
    // The list is moved out first, so a listener that adds another does not disturb this loop.
    auto listeners = std::move(r->onStop);
    r->onStop.clear();
    for (auto& fn : listeners) fn(finished);
  });
}
}  // namespace

void Layer::noteDrawingChange() { ++drawingChanges; }

// Equal results from two calls mean that no change was noted between them. While something
// animates, each call counts as a change itself, so the results differ.
std::uint64_t Layer::drawingGeneration() {
  // A running animation moves its layer's values with the clock.
  if (AnimationDriver::shared().animating()) ++drawingChanges;
  return drawingChanges;
}

std::shared_ptr<Layer> Layer::create() { return std::make_shared<Layer>(); }

Layer::Layer() = default;

Layer::~Layer() {
  // Animations cut off by the layer's end are reported as unfinished. Those already stopped have
  // been reported before and are passed over.
  for (auto& r : running_)
    if (!r->stopped) {
      r->stopped = true;
      reportStop(r, false);
    }
}

// --- Tree ---

void Layer::insertAt(const std::shared_ptr<Layer>& layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  for (auto p = superlayer(); p; p = p->superlayer())
    if (p == layer) return;  // would make a cycle
  // A second reference keeps the layer alive while the old parent's entry is erased.
  auto keep = layer;
  if (auto old = layer->superlayer()) {
    auto& v = old->sublayers_;
    auto it = std::find(v.begin(), v.end(), layer);
    if (it != v.end()) {
      // Within the same parent, taking the layer out shifts later places down by one. Moving A to
      // index 2 in [A, B, C] becomes index 1 after the removal and gives [B, A, C].
      if (old.get() == this && std::size_t(it - v.begin()) < index) --index;
      v.erase(it);
    }
  }
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
  // shared_from_this needs this layer to be owned by a shared_ptr, as those from create() are.
  layer->superlayer_ = std::static_pointer_cast<Layer>(shared_from_this());
  noteDrawingChange();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertAt(layer, sublayers_.size()); }

void Layer::insertSublayerAt(const std::shared_ptr<Layer>& layer, std::size_t index) { insertAt(layer, index); }

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
  for (std::size_t i = 0; i < sublayers_.size(); ++i)
    if (sublayers_[i].get() == sibling) return insertAt(layer, i + 1);
  // An unknown sibling puts the layer on top; insertSublayerBelow puts it at the bottom instead.
  addSublayer(layer);
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
  for (std::size_t i = 0; i < sublayers_.size(); ++i)
    if (sublayers_[i].get() == sibling) return insertAt(layer, i);
  insertAt(layer, 0);
}

void Layer::removeFromSuperlayer() {
  auto parent = superlayer();
  // Done before the erase, which may drop the last reference to this layer; no member may be
  // touched after that.
  superlayer_.reset();
  if (!parent) return;
  noteDrawingChange();
  auto& v = parent->sublayers_;
  auto it = std::find_if(v.begin(), v.end(), [this](const std::shared_ptr<Layer>& l) { return l.get() == this; });
  if (it != v.end()) v.erase(it);
}

// --- Properties ---

void Layer::setFrame(const pf::gfx::Rect& frame) {
  // The frame is not stored but split into bounds size and position, and the bounds origin is
  // kept. Frame (10, 20, 100, 50) with anchor (0.5, 0.5) gives position (60, 45).
  pf::gfx::Rect f = frame.standardized();
  pf::gfx::Rect b = model_.bounds;
  b.size = f.size;
  set("bounds", b);
  set("position", pf::gfx::Point{f.origin.x + model_.anchorPoint.x * f.size.width,
                                 f.origin.y + model_.anchorPoint.y * f.size.height});
}

void Layer::setBackgroundColor(std::optional<pf::gfx::Color> c) {
  if (!c) {
    // Having no colour is not a value that set() could animate to, so a running colour animation
    // is stopped and the model cleared directly.
    removeAnimationForKey("backgroundColor");
    if (model_.backgroundColor) noteDrawingChange();
    model_.backgroundColor.reset();
    return;
  }
  set("backgroundColor", *c);
}

// This and the next three setters write the model directly, so they start no implicit animation.
void Layer::setHidden(bool h) {
  if (model_.hidden != h) noteDrawingChange();
  model_.hidden = h;
}

void Layer::setMasksToBounds(bool m) {
  if (model_.masksToBounds != m) noteDrawingChange();
  model_.masksToBounds = m;
}

void Layer::setContents(std::shared_ptr<const pf::gfx::Image> image) {
  if (model_.contents != image) noteDrawingChange();
  model_.contents = std::move(image);
}

void Layer::setBackgroundPattern(std::shared_ptr<const pf::gfx::Image> image) {
  if (model_.backgroundPattern != image) noteDrawingChange();
  model_.backgroundPattern = std::move(image);
}

void Layer::setNeedsDisplay() {
  needsDisplay_ = true;
  noteDrawingChange();
}

// Writes one model property and starts the animation that goes with it. Returns false, with
// nothing animated, if the key path has no value or the new value is of another type than the old
// one.
bool Layer::set(std::string_view keyPath, const LayerValue& value) {
  LayerValue oldModel = readKeyPath(model_, keyPath);
  if (!hasValue(oldModel) || oldModel.index() != value.index()) return false;
  // What is on screen before the change (animations may read the model).
  LayerValue oldPresentation = running_.empty() ? oldModel : presentationValueForKeyPath(keyPath);
  if (!writeKeyPath(model_, keyPath, value)) return false;
  if (oldModel != value) noteDrawingChange();
  // A view whose layer is given another size lays its subviews out again
  // (and draws anew) before the next frame, whoever changed the size: its
  // own setters, or an animation that works on the layer itself.
  if (viewBacked_ && keyPath == "bounds") {
    const auto* before = std::get_if<pf::gfx::Rect>(&oldModel);
    const auto* after = std::get_if<pf::gfx::Rect>(&value);
    // Moving the bounds origin alone asks for no new layout.
    if (before && after && !(before->size == after->size))
      if (auto owner = view()) {
        owner->setNeedsLayout();
        owner->setNeedsDisplay();
      }
  }
  if (viewBacked_) {
    addViewAnimationAction(*this, keyPath, oldModel, oldPresentation, value);
  } else if (!Transaction::disableActions() && oldModel != value) {
    auto a = BasicAnimation::animationWithKeyPath(std::string(keyPath));
    // Starts from what was on screen, so a change made halfway through an earlier animation does
    // not jump.
    a->setFromValue(oldPresentation);
    a->setDuration(Transaction::animationDuration());
    auto tf = Transaction::animationTimingFunction();
    a->setTimingFunction(tf ? tf : MediaTimingFunction::functionWithName(kTimingFunctionDefault));
    // Using the key path as the key makes this replace a running animation of the same property.
    addAnimation(a, std::string(keyPath));
  }
  return true;
}

// --- Animations ---

void Layer::stopRunning(std::size_t index, bool finished) {
  noteDrawingChange();
  // Holds the record, since the erase drops the list's own reference.
  auto r = running_[index];
  running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(index));
  if (!r->stopped) {
    r->stopped = true;
    reportStop(r, finished);
  }
}

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, std::string key) {
  if (!animation) return;
  auto r = std::make_shared<Running>();
  // The layer runs its own copy, so later changes to the caller's object have no effect on it.
  r->animation = animation->copy();
  if (key.empty()) {
    // Without a key each animation gets a unique one, so it replaces nothing; the flag keeps the
    // made-up key out of animationKeys().
    key = std::string("\x01").append(std::to_string(++nextKey_));
    r->internalKey = true;
  }
  r->key = key;
  const double now = mediaTime();
  r->begin = animation->beginTime() > 0 ? animation->beginTime() : now;
  if (std::dynamic_pointer_cast<Transition>(r->animation)) r->before = snapshotLayerContent(*this);
  for (std::size_t i = 0; i < running_.size(); ++i)
    if (running_[i]->key == key) {
      // A key is held by one animation at a time. The earlier one is reported as unfinished.
      stopRunning(i, false);
      break;
    }
  running_.push_back(r);
  noteDrawingChange();
  registerWithTransactions(*r);
  AnimationDriver::shared().activate(std::static_pointer_cast<Layer>(shared_from_this()));
}

void Layer::removeAnimationForKey(std::string_view key) {
  for (std::size_t i = 0; i < running_.size(); ++i)
    if (running_[i]->key == key) return stopRunning(i, false);
}

void Layer::removeAllAnimations() {
  while (!running_.empty()) stopRunning(running_.size() - 1, false);
}

// Returns the layer's own copy, not the object that was given to addAnimation.
std::shared_ptr<Animation> Layer::animationForKey(std::string_view key) const {
  for (auto& r : running_)
    if (r->key == key) return r->animation;
  return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (auto& r : running_)
    if (!r->internalKey) keys.push_back(r->key);
  return keys;
}

LayerProperties Layer::presentation() const {
  LayerProperties p = model_;
  if (running_.empty()) return p;
  const double now = mediaTime();
  // Applied in the order they were added, each on top of the result so far. Finished animations
  // that were not removed are still in the list and still take part.
  for (auto& r : running_) r->animation->applyAt(p, now - r->begin);
  return p;
}

LayerValue Layer::presentationValueForKeyPath(std::string_view keyPath) const {
  return readKeyPath(presentation(), keyPath);
}

std::optional<Layer::TransitionState> Layer::activeTransition() const {
  const double now = mediaTime();
  std::optional<TransitionState> out;
  for (auto& r : running_) {
    auto t = std::dynamic_pointer_cast<const Transition>(r->animation);
    if (!t) continue;
    auto f = t->fractionAt(now - r->begin);
    if (!f) continue;
    TransitionState s;
    s.transition = t;
    // Maps the fraction into the transition's own range: from 0.2 to 0.8, a fraction of 0.25 gives
    // 0.35.
    s.progress = t->startProgress() + (t->endProgress() - t->startProgress()) * *f;
    s.before = r->before;
    // Overwritten by later entries, so the transition added last wins among those active.
    out = s;
  }
  return out;
}

// --- Engine access ---

double LayerInternal::advance(Layer& layer, double now) {
  double next = std::numeric_limits<double>::infinity();
  // Works on a copy, because finished animations are erased from the layer's list inside the loop.
  auto running = layer.running_;
  for (auto& r : running) {
    if (r->stopped) continue;
    if (!r->started && now + kEpsilon >= r->begin) {
      r->started = true;
      Layer::noteDrawingChange();
      auto rr = r;
      AnimationDriver::shared().defer([rr] {
        if (auto d = rr->animation->delegate()) d->animationDidStart(*rr->animation);
      });
    }
    const double end = r->begin + r->animation->activeDuration();
    // A very short animation can start and end in the same pass; its start callback was deferred
    // first.
    if (r->started && now + kEpsilon >= end) {
      Layer::noteDrawingChange();
      // One that is not removed stays in the list, marked as stopped, so presentation() goes on
      // applying it without a second report.
      if (r->animation->isRemovedOnCompletion()) {
        auto it = std::find(layer.running_.begin(), layer.running_.end(), r);
        if (it != layer.running_.end()) layer.running_.erase(it);
      }
      r->stopped = true;
      reportStop(r, true);
      continue;
    }
    // The result is the earliest start or end still ahead, or infinity when nothing is left to
    // wait for.
    next = std::min(next, r->started ? end : r->begin);
  }
  return next;
}

double LayerInternal::nextEvent(const Layer& layer, double now) {
  double next = std::numeric_limits<double>::infinity();
  for (auto& r : layer.running_) {
    if (r->stopped) continue;
    next = std::min(next, r->started ? r->begin + r->animation->activeDuration() : r->begin);
  }
  return next;
}

bool LayerInternal::hasUnfinished(const Layer& layer) {
  // Stopped animations that stay in the list do not count.
  for (auto& r : layer.running_)
    if (!r->stopped) return true;
  return false;
}

bool LayerInternal::hasEndingAnimation(const Layer& layer) {
  for (auto& r : layer.running_)
    if (!r->stopped && std::isfinite(r->animation->activeDuration())) return true;
  return false;
}

std::shared_ptr<Layer::Running> LayerInternal::lastAdded(const Layer& layer) {
  return layer.running_.empty() ? nullptr : layer.running_.back();
}

}  // namespace pf::ui
