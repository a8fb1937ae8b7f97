#pragma once
// Layer animations: basic (from/to/by on a key path), key-frame (values with
// key times, or a point along a path), groups and transitions. A layer keeps
// a copy of each animation it is given; times are monotonic seconds of the
// installed clock ("media time", see mediaTime()).

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"
#include "pf/ui/LayerValue.h"

namespace pf::ui {

class Animation;
class MediaTimingFunction;

// The current media time: the installed clock's monotonic reading.
double mediaTime();

inline constexpr const char* kFillModeRemoved = "removed";
inline constexpr const char* kFillModeForwards = "forwards";
inline constexpr const char* kFillModeBackwards = "backwards";
inline constexpr const char* kFillModeBoth = "both";

inline constexpr const char* kCalculationLinear = "linear";
// Rotation modes of a key-frame animation along a path: the layer turns to
// follow the path's direction ("auto"), or that direction turned by half a
// turn ("autoReverse"). Empty: no turning.
inline constexpr const char* kRotateAuto = "auto";
inline constexpr const char* kRotateAutoReverse = "autoReverse";
inline constexpr const char* kCalculationDiscrete = "discrete";
inline constexpr const char* kCalculationPaced = "paced";

inline constexpr const char* kTransitionFade = "fade";
inline constexpr const char* kTransitionMoveIn = "moveIn";
inline constexpr const char* kTransitionPush = "push";
inline constexpr const char* kTransitionReveal = "reveal";
inline constexpr const char* kTransitionFromRight = "fromRight";
inline constexpr const char* kTransitionFromLeft = "fromLeft";
inline constexpr const char* kTransitionFromTop = "fromTop";
inline constexpr const char* kTransitionFromBottom = "fromBottom";

inline constexpr float kRepeatForever = std::numeric_limits<float>::infinity();

// Told when an animation starts and when it stops: finished is true when it
// ran to its end, false when it was removed or replaced first.
class AnimationDelegate {
 public:
  virtual ~AnimationDelegate();
  virtual void animationDidStart(Animation& animation) {}
  virtual void animationDidStop(Animation& animation, bool finished) {}
};

// A path of lines and curves for key-frame animations along a path.
class AnimationPath {
 public:
  void moveTo(pf::gfx::Point p);
  void lineTo(pf::gfx::Point p);
  void quadCurveTo(pf::gfx::Point control, pf::gfx::Point end);
  void curveTo(pf::gfx::Point control1, pf::gfx::Point control2, pf::gfx::Point end);
  void closePath();
  bool isEmpty() const { return segments_.empty(); }
  std::size_t segmentCount() const { return segments_.size(); }
  pf::gfx::Point start() const;
  // The point at parameter t (0 to 1) of one segment, and that segment's length.
  pf::gfx::Point pointOnSegment(std::size_t index, double t) const;
  double segmentLength(std::size_t index) const;

 private:
  struct Segment {
    int kind;  // 1 line, 2 quadratic, 3 cubic
    pf::gfx::Point from, c1, c2, to;
  };
  std::vector<Segment> segments_;
  pf::gfx::Point current_;
  pf::gfx::Point subpathStart_;
  bool hasCurrent_ = false;
};

class Animation : public pf::core::Object {
 public:
  ~Animation() override;
  virtual std::shared_ptr<Animation> copy() const = 0;

  // Seconds of one pass; 0 means the default of 0.25 seconds.
  double duration() const { return duration_; }
  void setDuration(double seconds) { duration_ = seconds; }
  double effectiveDuration() const { return duration_ > 0 ? duration_ : 0.25; }
  // Media time to start at; 0 means when the animation is added.
  double beginTime() const { return beginTime_; }
  void setBeginTime(double t) { beginTime_ = t; }
  // Passes beyond the first (0 or 1: one pass; kRepeatForever: endless).
  float repeatCount() const { return repeatCount_; }
  void setRepeatCount(float n) { repeatCount_ = n; }
  bool autoreverses() const { return autoreverses_; }
  void setAutoreverses(bool v) { autoreverses_ = v; }
  const std::string& fillMode() const { return fillMode_; }
  void setFillMode(std::string mode) { fillMode_ = std::move(mode); }
  bool isRemovedOnCompletion() const { return removedOnCompletion_; }
  void setRemovedOnCompletion(bool v) { removedOnCompletion_ = v; }
  const std::shared_ptr<MediaTimingFunction>& timingFunction() const { return timing_; }
  void setTimingFunction(std::shared_ptr<MediaTimingFunction> f) { timing_ = std::move(f); }
  // The delegate is retained by the animation, as the platform does.
  const std::shared_ptr<AnimationDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<AnimationDelegate> d) { delegate_ = std::move(d); }

  // The whole running time with repeats and reversals (infinite for endless).
  double activeDuration() const;
  // The progress (0 to 1, timing curve applied) at `localTime` seconds after
  // the start, and the pass it falls in; none when the animation has no
  // effect then (before the start or after the end without a fill).
  std::optional<double> fractionAt(double localTime, int* iteration = nullptr) const;
  // Applies the animation to the properties at a time since its start.
  void applyAt(LayerProperties& p, double localTime) const;

 protected:
  virtual void applyFraction(LayerProperties& p, double fraction, int iteration) const = 0;

 private:
  double duration_ = 0;
  double beginTime_ = 0;
  float repeatCount_ = 0;
  bool autoreverses_ = false;
  std::string fillMode_ = kFillModeRemoved;
  bool removedOnCompletion_ = true;
  std::shared_ptr<MediaTimingFunction> timing_;
  std::shared_ptr<AnimationDelegate> delegate_;
};

// An animation of one property named by a key path.
class PropertyAnimation : public Animation {
 public:
  const std::string& keyPath() const { return keyPath_; }
  void setKeyPath(std::string k) { keyPath_ = std::move(k); }
  // Additive: the value is added to the underlying value. Cumulative: each
  // repeat starts where the previous one ended.
  bool isAdditive() const { return additive_; }
  void setAdditive(bool v) { additive_ = v; }
  bool isCumulative() const { return cumulative_; }
  void setCumulative(bool v) { cumulative_ = v; }

 protected:
  // Writes `value` (adjusted for additive and cumulative) to the key path.
  void write(LayerProperties& p, LayerValue value, const LayerValue& first, const LayerValue& last,
             int iteration) const;

 private:
  std::string keyPath_;
  bool additive_ = false;
  bool cumulative_ = false;
};

class BasicAnimation : public PropertyAnimation {
 public:
  static std::shared_ptr<BasicAnimation> animationWithKeyPath(std::string keyPath);
  std::shared_ptr<Animation> copy() const override;
  // Missing ends come from the underlying value (or from `by`).
  const LayerValue& fromValue() const { return from_; }
  void setFromValue(LayerValue v) { from_ = std::move(v); }
  const LayerValue& toValue() const { return to_; }
  void setToValue(LayerValue v) { to_ = std::move(v); }
  const LayerValue& byValue() const { return by_; }
  void setByValue(LayerValue v) { by_ = std::move(v); }

 protected:
  void applyFraction(LayerProperties& p, double fraction, int iteration) const override;

 private:
  LayerValue from_, to_, by_;
};

class KeyframeAnimation : public PropertyAnimation {
 public:
  static std::shared_ptr<KeyframeAnimation> animationWithKeyPath(std::string keyPath);
  std::shared_ptr<Animation> copy() const override;
  const std::vector<LayerValue>& values() const { return values_; }
  void setValues(std::vector<LayerValue> v) { values_ = std::move(v); }
  // One time (0 to 1, ascending) per value, or per path vertex; empty: evenly spread.
  const std::vector<double>& keyTimes() const { return keyTimes_; }
  void setKeyTimes(std::vector<double> t) { keyTimes_ = std::move(t); }
  // One curve per segment between key frames (missing ones are linear).
  void setTimingFunctions(std::vector<std::shared_ptr<MediaTimingFunction>> f) { timings_ = std::move(f); }
  // A path for point-valued key paths; it takes precedence over the values.
  const std::shared_ptr<AnimationPath>& path() const { return path_; }
  void setPath(std::shared_ptr<AnimationPath> path) { path_ = std::move(path); }
  const std::string& calculationMode() const { return mode_; }
  void setCalculationMode(std::string m) { mode_ = std::move(m); }
  // With a path on "position": the layer's transform is turned by the
  // direction of travel (see kRotateAuto), on top of its own transform.
  const std::string& rotationMode() const { return rotationMode_; }
  void setRotationMode(std::string m) { rotationMode_ = std::move(m); }

 protected:
  void applyFraction(LayerProperties& p, double fraction, int iteration) const override;

 private:
  LayerValue valueAt(double fraction, const LayerValue& underlying) const;
  std::vector<LayerValue> values_;
  std::vector<double> keyTimes_;
  std::vector<std::shared_ptr<MediaTimingFunction>> timings_;
  std::shared_ptr<AnimationPath> path_;
  std::string mode_ = kCalculationLinear;
  std::string rotationMode_;
};

// Animations run together on one time line; their own delegates are not told.
class AnimationGroup : public Animation {
 public:
  static std::shared_ptr<AnimationGroup> animation();
  std::shared_ptr<Animation> copy() const override;
  const std::vector<std::shared_ptr<Animation>>& animations() const { return animations_; }
  void setAnimations(std::vector<std::shared_ptr<Animation>> a) { animations_ = std::move(a); }

 protected:
  void applyFraction(LayerProperties& p, double fraction, int iteration) const override;

 private:
  std::vector<std::shared_ptr<Animation>> animations_;
};

// A transition of the whole layer picture from how it looked when the
// transition was added to how it looks now.
class Transition : public Animation {
 public:
  static std::shared_ptr<Transition> animation();
  std::shared_ptr<Animation> copy() const override;
  const std::string& type() const { return type_; }
  void setType(std::string t) { type_ = std::move(t); }
  const std::string& subtype() const { return subtype_; }
  void setSubtype(std::string s) { subtype_ = std::move(s); }
  double startProgress() const { return start_; }
  void setStartProgress(double v) { start_ = v; }
  double endProgress() const { return end_; }
  void setEndProgress(double v) { end_ = v; }

 protected:
  void applyFraction(LayerProperties&, double, int) const override {}

 private:
  std::string type_ = kTransitionFade;
  std::string subtype_;
  double start_ = 0;
  double end_ = 1;
};

}  // namespace pf::ui
