// Layer animation classes: timing, basic, key-frame, group and transition.
#include "pf/ui/LayerAnimation.h"

#include <algorithm>
#include <cmath>

#include "pf/core/Clock.h"
#include "pf/ui/MediaTimingFunction.h"

namespace pf::ui {

using pf::gfx::Point;

// Turns a moment in an animation's local time into property values written to a LayerProperties.
// applyAt gets an eased fraction and a repeat index from fractionAt and hands both to
// applyFraction. Basic and key-frame animations work out a value there and pass it to write, which
// adds the cumulative and additive parts; a group turns the fraction back into time and calls
// applyAt on its children. Values are read from and written to the same properties object, so
// animations applied in turn build on each other's results and their order matters. AnimationPath
// supplies the geometry for key frames that follow a curve.
double mediaTime() { return pf::core::monotonicNow(); }

AnimationDelegate::~AnimationDelegate() = default;
Animation::~Animation() = default;

// --- AnimationPath ---

void AnimationPath::moveTo(Point p) {
  // A move adds no segment. Since every segment stores its own start point, playback jumps from
  // the end of one subpath to the start of the next without spending time on the gap.
  current_ = subpathStart_ = p;
  hasCurrent_ = true;
}

void AnimationPath::lineTo(Point p) {
  if (!hasCurrent_) return moveTo(p);
  segments_.push_back({1, current_, {}, {}, p});
  current_ = p;
}

void AnimationPath::quadCurveTo(Point c, Point p) {
  // With no current point the curve starts at its first control point, so the segment always has a
  // defined start.
  if (!hasCurrent_) moveTo(c);
  segments_.push_back({2, current_, c, {}, p});
  current_ = p;
}

void AnimationPath::curveTo(Point c1, Point c2, Point p) {
  if (!hasCurrent_) moveTo(c1);
  segments_.push_back({3, current_, c1, c2, p});
  current_ = p;
}

void AnimationPath::closePath() {
  // Closing adds a line only when the pen is away from the subpath's start; a zero-length segment
  // would otherwise take up a share of evenly spaced key times.
  if (hasCurrent_ && !(current_ == subpathStart_)) lineTo(subpathStart_);
}

Point AnimationPath::start() const { return segments_.empty() ? current_ : segments_.front().from; }

Point AnimationPath::pointOnSegment(std::size_t index, double t) const {
  // An index past the end gives the pen position, which for an empty path is the last point moved
  // to.
  if (index >= segments_.size()) return current_;
  const Segment& s = segments_[index];
  double u = 1 - t;
  switch (s.kind) {
    case 1:
      return {s.from.x + (s.to.x - s.from.x) * t, s.from.y + (s.to.y - s.from.y) * t};
    case 2:
      return {u * u * s.from.x + 2 * u * t * s.c1.x + t * t * s.to.x,
              u * u * s.from.y + 2 * u * t * s.c1.y + t * t * s.to.y};
    default:
      return {u * u * u * s.from.x + 3 * u * u * t * s.c1.x + 3 * u * t * t * s.c2.x + t * t * t * s.to.x,
              u * u * u * s.from.y + 3 * u * u * t * s.c1.y + 3 * u * t * t * s.c2.y + t * t * t * s.to.y};
  }
}

// Lines are measured exactly. Curves are approximated by 32 straight chords at equal parameter
// steps, so the result is at most slightly short of the true length; paced timing needs only the
// ratios between segments.
double AnimationPath::segmentLength(std::size_t index) const {
  if (index >= segments_.size()) return 0;
  if (segments_[index].kind == 1) {
    auto& s = segments_[index];
    return std::hypot(s.to.x - s.from.x, s.to.y - s.from.y);
  }
  double len = 0;
  Point prev = pointOnSegment(index, 0);
  for (int i = 1; i <= 32; ++i) {
    Point p = pointOnSegment(index, i / 32.0);
    len += std::hypot(p.x - prev.x, p.y - prev.y);
    prev = p;
  }
  return len;
}

// --- Animation timing ---

double Animation::activeDuration() const {
  if (std::isinf(repeatCount_)) return std::numeric_limits<double>::infinity();
  double passes = repeatCount_ > 0 ? repeatCount_ : 1;
  return effectiveDuration() * passes * (autoreverses_ ? 2 : 1);
}

// Gives no value when the time lies outside the active span and the fill mode does not cover that
// side, which leaves the property untouched. The span includes time 0 but not its end: at t ==
// active only a forward fill still gives a value.
std::optional<double> Animation::fractionAt(double t, int* iteration) const {
  const double d = effectiveDuration();
  const double active = activeDuration();
  const bool fillsBackwards = fillMode_ == kFillModeBackwards || fillMode_ == kFillModeBoth;
  const bool fillsForwards = fillMode_ == kFillModeForwards || fillMode_ == kFillModeBoth;
  double local;
  if (t < 0) {
    if (!fillsBackwards) return std::nullopt;
    local = 0;
  } else if (t >= active) {
    if (!fillsForwards) return std::nullopt;
    local = active;
  } else {
    local = t;
  }
  const double cycle = autoreverses_ ? 2 * d : d;
  int iter = 0;
  double inCycle;
  // The end needs its own case because flooring local / cycle there would start a pass that is
  // never played. With duration 2 and 3 repeats, local 6 would give pass 3 at fraction 0; this
  // gives pass 2 at fraction 1.
  if (local >= active && !std::isinf(active)) {
    // The end: where the last pass stops.
    double passes = repeatCount_ > 0 ? repeatCount_ : 1;
    iter = static_cast<int>(std::ceil(passes)) - 1;
    // A fractional count stops partway: 2.5 repeats of duration 2 end in pass 2 with inCycle 1,
    // fraction 0.5.
    double frac = passes - std::floor(passes);
    inCycle = frac > 0 ? frac * cycle : cycle;
  } else {
    iter = static_cast<int>(std::floor(local / cycle));
    inCycle = local - iter * cycle;
  }
  // The second half of a reversing cycle runs back down: with d = 2, inCycle 3 gives (4 - 3) / 2 =
  // 0.5. A whole number of reversing passes therefore ends at fraction 0.
  double f = autoreverses_ ? (inCycle <= d ? inCycle / d : (2 * d - inCycle) / d) : inCycle / d;
  f = std::clamp(f, 0.0, 1.0);
  // Easing comes after the reversal, so the way back retraces the same eased values as the way
  // out.
  if (timing_) f = timing_->evaluate(f);
  if (iteration) *iteration = iter;
  return f;
}

void Animation::applyAt(LayerProperties& p, double localTime) const {
  int iteration = 0;
  if (auto f = fractionAt(localTime, &iteration)) applyFraction(p, *f, iteration);
}

// --- Property animations ---

void PropertyAnimation::write(LayerProperties& p, LayerValue value, const LayerValue& first, const LayerValue& last,
                              int iteration) const {
  if (!hasValue(value)) return;
  // Each completed pass adds the full first-to-last change. Going from 0 to 10, halfway through
  // pass 2 gives 5 + 2 * 10 = 25; if also additive on a base of 100, the result written is 125.
  if (cumulative_ && iteration > 0) {
    LayerValue step = subtractValues(last, first);
    if (hasValue(step)) value = addValues(value, scaleValue(step, iteration));
  }
  if (additive_) {
    LayerValue base = readKeyPath(p, keyPath_);
    LayerValue sum = addValues(base, value);
    if (hasValue(sum)) value = sum;
  }
  writeKeyPath(p, keyPath_, value);
}

std::shared_ptr<BasicAnimation> BasicAnimation::animationWithKeyPath(std::string keyPath) {
  auto a = std::make_shared<BasicAnimation>();
  a->setKeyPath(std::move(keyPath));
  return a;
}

std::shared_ptr<Animation> BasicAnimation::copy() const { return std::make_shared<BasicAnimation>(*this); }

// Fills in missing end points from the underlying value. When both ends are set, by_ is ignored;
// with by_ alone the animation runs from the underlying value to that value plus by_. A key path
// that reads as empty ends the work before anything is written.
void BasicAnimation::applyFraction(LayerProperties& p, double f, int iteration) const {
  LayerValue underlying = readKeyPath(p, keyPath());
  if (!hasValue(underlying)) return;
  LayerValue from = from_, to = to_;
  if (hasValue(from) && hasValue(to)) {
  } else if (hasValue(from) && hasValue(by_)) {
    to = addValues(from, by_);
  } else if (hasValue(to) && hasValue(by_)) {
    from = subtractValues(to, by_);
  } else if (hasValue(from)) {
    to = isAdditive() ? LayerValue() : underlying;
  } else if (hasValue(to)) {
    from = underlying;
  } else if (hasValue(by_)) {
    from = underlying;
    to = addValues(underlying, by_);
  } else {
    return;
  }
  if (!hasValue(to)) return;
  write(p, interpolate(from, to, f), from, to, iteration);
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::animationWithKeyPath(std::string keyPath) {
  auto a = std::make_shared<KeyframeAnimation>();
  a->setKeyPath(std::move(keyPath));
  return a;
}

std::shared_ptr<Animation> KeyframeAnimation::copy() const { return std::make_shared<KeyframeAnimation>(*this); }

namespace {

// Which key-frame interval a fraction falls in and how far through it.
// `times` holds n + 1 ascending times for n intervals.
std::pair<std::size_t, double> locate(const std::vector<double>& times, double f) {
  const std::size_t n = times.size() - 1;
  for (std::size_t i = 0; i < n; ++i) {
    // The last interval takes any fraction not placed earlier, including 1. For times {0, 0.5, 1},
    // 0.5 belongs to interval 1 at local 0, because each interval excludes its end.
    if (f < times[i + 1] || i + 1 == n) {
      double span = times[i + 1] - times[i];
      // An interval of zero length counts as finished, which also avoids dividing by zero.
      double local = span > 0 ? (f - times[i]) / span : 1;
      return {i, std::clamp(local, 0.0, 1.0)};
    }
  }
  return {0, 0};
}

std::vector<double> evenTimes(std::size_t intervals) {
  std::vector<double> t(intervals + 1);
  for (std::size_t i = 0; i <= intervals; ++i) t[i] = intervals ? double(i) / intervals : 0;
  return t;
}

// Gives each interval time in proportion to its length, for constant speed: lengths 1 and 3 become
// times {0, 0.25, 1}. When nothing moves the total is 0, and even spacing avoids the division.
std::vector<double> pacedTimes(const std::vector<double>& lengths) {
  double total = 0;
  for (double l : lengths) total += l;
  if (total <= 0) return evenTimes(lengths.size());
  std::vector<double> t{0};
  double acc = 0;
  for (double l : lengths) t.push_back((acc += l) / total);
  return t;
}

}  // namespace

LayerValue KeyframeAnimation::valueAt(double f, const LayerValue& underlying) const {
  const bool discrete = mode_ == kCalculationDiscrete;
  if (path_ && !path_->isEmpty()) {
    const std::size_t n = path_->segmentCount();
    std::vector<double> times;
    // Key times count only if there is exactly one per segment boundary; otherwise they are
    // ignored and the calculation mode decides the spacing.
    if (keyTimes_.size() == n + 1) {
      times = keyTimes_;
    } else if (mode_ == kCalculationPaced) {
      std::vector<double> lengths;
      for (std::size_t i = 0; i < n; ++i) lengths.push_back(path_->segmentLength(i));
      times = pacedTimes(lengths);
    } else {
      times = evenTimes(n);
    }
    auto [i, local] = locate(times, f);
    // Per-interval easing works on the local fraction, on top of the easing fractionAt has already
    // applied to the whole animation.
    if (i < timings_.size() && timings_[i]) local = timings_[i]->evaluate(local);
    // Discrete mode holds a segment's start point and reaches the path's end only at fraction 1.
    if (discrete) return path_->pointOnSegment(i, f >= 1 ? 1 : 0);
    return path_->pointOnSegment(i, local);
  }
  if (values_.empty()) return underlying;
  if (values_.size() == 1) return values_[0];
  if (discrete) {
    // n values share the time evenly (or by key times); each holds until the next.
    std::vector<double> times = keyTimes_.size() == values_.size() ? keyTimes_ : evenTimes(values_.size());
    // The last time already reached wins. Four evenly timed values change at 0.25, 0.5 and 0.75,
    // so 0.6 picks index 2.
    std::size_t idx = 0;
    for (std::size_t i = 0; i < values_.size(); ++i)
      if (f >= times[i]) idx = i;
    return values_[std::min(idx, values_.size() - 1)];
  }
  const std::size_t n = values_.size() - 1;
  std::vector<double> times;
  if (keyTimes_.size() == values_.size()) {
    times = keyTimes_;
  } else if (mode_ == kCalculationPaced) {
    std::vector<double> lengths;
    for (std::size_t i = 0; i < n; ++i) lengths.push_back(valueDistance(values_[i], values_[i + 1]));
    times = pacedTimes(lengths);
  } else {
    times = evenTimes(n);
  }
  // Key times need not start at 0 or end at 1; outside them the first or last value holds.
  if (f <= times.front()) return values_.front();
  if (f >= times.back()) return values_.back();
  auto [i, local] = locate(times, f);
  if (i < timings_.size() && timings_[i]) local = timings_[i]->evaluate(local);
  return interpolate(values_[i], values_[i + 1], local);
}

void KeyframeAnimation::applyFraction(LayerProperties& p, double f, int iteration) const {
  LayerValue underlying = readKeyPath(p, keyPath());
  if (!hasValue(underlying)) return;
  LayerValue first, last;
  if (path_ && !path_->isEmpty()) {
    first = path_->start();
    last = path_->pointOnSegment(path_->segmentCount() - 1, 1);
  } else if (!values_.empty()) {
    first = values_.front();
    last = values_.back();
  }
  write(p, valueAt(f, underlying), first, last, iteration);
  if (!rotationMode_.empty() && path_ && !path_->isEmpty() && keyPath() == "position") {
    // The direction of travel from two nearby points of the path.
    constexpr double kStep = 1e-3;
    // The samples are clamped to the path's ends, so at fraction 0 the direction comes from 0 and
    // 0.001. If both samples coincide there is no direction, and the transform is left alone.
    const double a = std::max(0.0, std::min(f, 1.0) - kStep), b = std::min(1.0, std::max(f, 0.0) + kStep);
    const LayerValue from = valueAt(a, underlying), to = valueAt(b, underlying);
    const auto* p0 = std::get_if<pf::gfx::Point>(&from);
    const auto* p1 = std::get_if<pf::gfx::Point>(&to);
    if (p0 && p1 && (p0->x != p1->x || p0->y != p1->y)) {
      double angle = std::atan2(p1->y - p0->y, p1->x - p0->x);
      if (rotationMode_ == kRotateAutoReverse) angle += M_PI;
      p.transform = pf::gfx::AffineTransform::rotation(angle).concat(p.transform);
    }
  }
}

std::shared_ptr<AnimationGroup> AnimationGroup::animation() { return std::make_shared<AnimationGroup>(); }

std::shared_ptr<Animation> AnimationGroup::copy() const {
  // The copy constructor shares the child pointers, so each child is then copied too; later
  // changes to the original children do not reach this group. Null children are dropped.
  auto g = std::make_shared<AnimationGroup>(*this);
  std::vector<std::shared_ptr<Animation>> children;
  for (auto& a : animations_)
    if (a) children.push_back(a->copy());
  g->animations_ = std::move(children);
  return g;
}

void AnimationGroup::applyFraction(LayerProperties& p, double f, int) const {
  // A group at fraction 0.5 of duration 4 is at time 2, so a child beginning at 1 is applied at
  // its local time 1. Before its begin the child's time is negative, and its own fill mode decides
  // whether it shows.
  const double inner = f * effectiveDuration();
  for (auto& a : animations_) {
    // A child never runs past the group's own duration.
    double t = std::min(inner, effectiveDuration()) - a->beginTime();
    a->applyAt(p, t);
  }
}

std::shared_ptr<Transition> Transition::animation() { return std::make_shared<Transition>(); }

std::shared_ptr<Animation> Transition::copy() const { return std::make_shared<Transition>(*this); }

}  // namespace pf::ui
