#pragma once
// The concrete recognisers: tap, swipe, pan and long press.

#include <memory>
#include <vector>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"
#include "pf/ui/GestureRecognizer.h"

namespace pf::core {
class Timer;
}

namespace pf::ui {

// A number of taps with a number of fingers. Fails when a finger moves more
// than 10 points, when more fingers come down than required, or when the
// next tap does not begin within 0.35 seconds.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kMaximumTapInterval = 0.35;
  static constexpr double kAllowableMovement = 10;
  ~TapGestureRecognizer() override;
  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int n) { tapsRequired_ = n < 1 ? 1 : n; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

  void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void reset() override;

 private:
  void cancelTimer();
  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  int taps_ = 0;
  std::size_t down_ = 0;
  std::size_t maxDown_ = 0;
  std::vector<pf::gfx::Point> starts_;  // window coordinates, per tracked touch
  pf::gfx::Point firstTap_;
  std::shared_ptr<pf::core::Timer> timer_;
};

enum SwipeDirection : unsigned {
  kSwipeDirectionRight = 1u << 0,
  kSwipeDirectionLeft = 1u << 1,
  kSwipeDirectionUp = 1u << 2,
  kSwipeDirectionDown = 1u << 3,
};

// A quick stroke in one of the allowed directions: at least 50 points along
// the direction, no more than half that across it, within 0.5 seconds.
class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kMinimumDistance = 50;
  static constexpr double kMaximumDuration = 0.5;
  unsigned direction() const { return direction_; }
  void setDirection(unsigned d) { direction_ = d; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }
  // The direction that was recognised (one bit).
  unsigned recognizedDirection() const { return recognized_; }

  void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void reset() override;

 private:
  void evaluate(bool ended);
  unsigned direction_ = kSwipeDirectionRight;
  int touchesRequired_ = 1;
  unsigned recognized_ = 0;
  double startTime_ = 0;
  pf::gfx::Point start_;
};

// A drag: begins once the touches moved 10 points, then changes with every
// move and ends when the last touch lifts.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kHysteresis = 10;
  bool isContinuous() const override { return true; }
  std::size_t minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(std::size_t n) { minTouches_ = n < 1 ? 1 : n; }
  std::size_t maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(std::size_t n) { maxTouches_ = n; }

  // Movement since the gesture started (or since the last setTranslation),
  // in the view's coordinate system (null: window).
  pf::gfx::Point translationInView(const View* view) const;
  void setTranslation(pf::gfx::Point translation, const View* view);
  // Points per second over the last 0.1 seconds of the touches' own times.
  pf::gfx::Point velocityInView(const View* view) const;

  void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void touchesCancelled(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void reset() override;

 private:
  void sample(double time);
  std::size_t minTouches_ = 1;
  std::size_t maxTouches_ = static_cast<std::size_t>(-1);
  pf::gfx::Point origin_;  // window coordinates where the translation is zero
  pf::gfx::Point start_;
  struct Sample {
    double time;
    pf::gfx::Point point;
  };
  std::vector<Sample> samples_;
};

// Two touches moving apart or together: the scale is the touches' distance
// over their distance when the second came down. Begins once the distance
// changed by kHysteresis points; ends when fewer than two touches remain.
class PinchGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kHysteresis = 5;
  bool isContinuous() const override { return true; }
  double scale() const { return scale_; }

  void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void reset() override;

 private:
  double distance() const;
  double startDistance_ = 0;
  double scale_ = 1;
};

// A press held for minimumPressDuration (0.5 s) without moving more than
// allowableMovement (10 points); then changes with moves and ends on lifting.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  ~LongPressGestureRecognizer() override;
  bool isContinuous() const override { return true; }
  double minimumPressDuration() const { return minimumDuration_; }
  void setMinimumPressDuration(double s) { minimumDuration_ = s; }
  double allowableMovement() const { return allowable_; }
  void setAllowableMovement(double points) { allowable_ = points; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int n) { touchesRequired_ = n < 1 ? 1 : n; }

  void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) override;
  void reset() override;

 private:
  void cancelTimer();
  void pressed();
  double minimumDuration_ = 0.5;
  double allowable_ = 10;
  int touchesRequired_ = 1;
  std::vector<pf::gfx::Point> starts_;
  std::shared_ptr<pf::core::Timer> timer_;
};

}  // namespace pf::ui
