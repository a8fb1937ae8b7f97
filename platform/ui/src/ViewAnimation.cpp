// Block-style and begin/commit view animations.
#include <deque>
#include <string>
#include <vector>

#include "AnimationDriver.h"
#include "LayerInternal.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/MediaTimingFunction.h"
#include "pf/ui/View.h"

namespace pf::ui {

namespace {

// Collects the stops of one animation block and reports once all stopped.
struct BlockTracker {
  // Animations of the block that were added and have not stopped yet. With two added, the stops
  // take it 2, 1, 0, and the last one reports.
  int pending = 0;
  bool allFinished = true;
  // Holds the report back while the block is open: an early stop can bring pending to 0 before
  // later changes add more.
  bool committed = false;
  bool fired = false;
  std::string id;
  pf::core::Value context;
  // Tells "no delegate was set" from "the delegate is gone", since an empty weak_ptr counts as
  // expired too.
  bool hasDelegate = false;
  std::weak_ptr<const void> delegate;
  View::DidStopCallback didStop;
  View::Completion completion;

  void check() {
    if (!committed || pending > 0 || fired) return;
    // Set before the callbacks run, so a check reached again from inside them, or a deferred one
    // arriving later, cannot report twice.
    fired = true;
    if (completion) completion(allFinished);
    if (didStop && (!hasDelegate || !delegate.expired())) didStop(id, allFinished, context);
  }
};

struct BlockContext {
  double duration = 0.2;
  double delay = 0;
  AnimationCurve curve = AnimationCurve::EaseInOut;
  float repeatCount = 0;
  bool autoreverses = false;
  bool fromCurrentState = false;
  // Shared because it outlives the context: the stop handlers and the deferred check keep it after
  // the block is popped.
  std::shared_ptr<BlockTracker> tracker = std::make_shared<BlockTracker>();
};

// A deque: an animation added inside a block can stop another whose
// completion opens a nested block, and the outer block must stay put.
std::deque<BlockContext>& contexts() {
  static std::deque<BlockContext> c;
  return c;
}

bool& enabledFlag() {
  static bool enabled = true;
  return enabled;
}

BlockContext* current() { return contexts().empty() ? nullptr : &contexts().back(); }

const char* curveName(AnimationCurve c) {
  switch (c) {
    case AnimationCurve::EaseIn:
      return kTimingFunctionEaseIn;
    case AnimationCurve::EaseOut:
      return kTimingFunctionEaseOut;
    case AnimationCurve::Linear:
      return kTimingFunctionLinear;
    default:
      return kTimingFunctionEaseInEaseOut;
  }
}

void commitTop() {
  auto& c = contexts();
  if (c.empty()) return;
  // Popping destroys the context, so the tracker is held first.
  auto tracker = c.back().tracker;
  c.pop_back();
  tracker->committed = true;
  // With nothing left to wait for, no stop will trigger the report. It is deferred rather than run
  // inside the commit; otherwise the last stop handler makes it.
  if (tracker->pending == 0) AnimationDriver::shared().defer([tracker] { tracker->check(); });
}

}  // namespace

bool addViewAnimationAction(Layer& layer, std::string_view keyPath, const LayerValue& fromModel,
                            const LayerValue& fromPresentation, const LayerValue& to) {
  BlockContext* ctx = current();
  if (!ctx || !enabledFlag() || ctx->duration <= 0) return false;
  const LayerValue& from = ctx->fromCurrentState ? fromPresentation : fromModel;
  // An unchanged value adds no animation and so does not hold up the block's completion. `to`
  // serves only this comparison; the animation gets just its start value.
  if (from == to) return false;
  auto a = BasicAnimation::animationWithKeyPath(std::string(keyPath));
  a->setFromValue(from);
  a->setDuration(ctx->duration);
  a->setTimingFunction(MediaTimingFunction::functionWithName(curveName(ctx->curve)));
  a->setRepeatCount(ctx->repeatCount);
  a->setAutoreverses(ctx->autoreverses);
  if (ctx->delay > 0) {
    a->setBeginTime(mediaTime() + ctx->delay);
    // Shows the start value during the delay, before the animation begins.
    a->setFillMode(kFillModeBackwards);
  }
  // Adding may stop the animation it replaces, whose completion can run
  // other blocks: take what is needed of this block first.
  auto tracker = ctx->tracker;
  layer.addAnimation(a, std::string(keyPath));
  auto running = LayerInternal::lastAdded(layer);
  if (!running) return false;
  ++tracker->pending;
  running->onStop.push_back([tracker](bool finished) {
    --tracker->pending;
    // One interrupted animation marks the whole block unfinished.
    if (!finished) tracker->allFinished = false;
    tracker->check();
  });
  return true;
}

void View::animateWithDuration(double duration, const std::function<void()>& animations, Completion completion) {
  animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void View::animateWithDuration(double duration, double delay, unsigned options,
                               const std::function<void()>& animations, Completion completion) {
  BlockContext ctx;
  ctx.duration = duration;
  ctx.delay = delay;
  // The curve sits in bits 16 and 17: options 0x20000 gives 2, and the mask keeps the result
  // within 0 to 3.
  ctx.curve = static_cast<AnimationCurve>((options >> 16) & 3u);
  ctx.fromCurrentState = (options & kAnimationOptionBeginFromCurrentState) != 0;
  if (options & kAnimationOptionRepeat) ctx.repeatCount = kRepeatForever;
  ctx.autoreverses = (options & kAnimationOptionAutoreverse) != 0;
  ctx.tracker->completion = std::move(completion);
  // Pushed before the closure runs, so property changes and setter calls inside it reach this
  // block.
  contexts().push_back(std::move(ctx));
  if (animations) animations();
  commitTop();
}

// The block stays open, taking in changes, until commitAnimations pops it.
void View::beginAnimations(std::string animationID, pf::core::Value context) {
  BlockContext ctx;
  ctx.tracker->id = std::move(animationID);
  ctx.tracker->context = std::move(context);
  contexts().push_back(std::move(ctx));
}

void View::commitAnimations() { commitTop(); }

// Like the setters below, acts on the innermost open block and does nothing outside one. Timing
// values are read as each animation is added, so they affect only later changes.
void View::setAnimationDuration(double seconds) {
  if (auto c = current()) c->duration = seconds;
}

void View::setAnimationDelay(double seconds) {
  if (auto c = current()) c->delay = seconds;
}

void View::setAnimationCurve(AnimationCurve curve) {
  if (auto c = current()) c->curve = curve;
}

void View::setAnimationRepeatCount(float count) {
  if (auto c = current()) c->repeatCount = count;
}

void View::setAnimationRepeatAutoreverses(bool autoreverses) {
  if (auto c = current()) c->autoreverses = autoreverses;
}

void View::setAnimationBeginsFromCurrentState(bool fromCurrent) {
  if (auto c = current()) c->fromCurrentState = fromCurrent;
}

void View::setAnimationDelegate(std::weak_ptr<const void> delegate) {
  if (auto c = current()) {
    // The delegate is never called here; its lifetime only decides whether didStop runs. The
    // completion ignores it.
    c->tracker->hasDelegate = true;
    c->tracker->delegate = std::move(delegate);
  }
}

void View::setAnimationDidStopCallback(DidStopCallback callback) {
  if (auto c = current()) c->tracker->didStop = std::move(callback);
}

// Read when an animation would be added: running ones go on, and blocks still report.
void View::setAnimationsEnabled(bool enabled) { enabledFlag() = enabled; }
bool View::areAnimationsEnabled() { return enabledFlag(); }

}  // namespace pf::ui
