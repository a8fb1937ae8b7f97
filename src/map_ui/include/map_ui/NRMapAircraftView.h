#pragma once
// The paper plane of the map's trip. Pressing it (mode 0 -> 1) tilts it by
// 30 degrees and reports the touch; once the map screen has armed it (mode
// 2) a leftward flick longer than the square root of two points reports the
// flick's duration since the finger came down and its length, and ends the
// gesture (mode 3). Letting go while pressed or armed tilts it back and
// reports the release (mode 3). The map screen sets mode 0 again when the
// trip or the return of the map has ended.

#include <memory>

#include "pf/ui/ImageView.h"

class NRMapAircraftTouchDelegate;

class NRMapAircraftView : public pf::ui::ImageView {
 public:
  enum Mode : int { kReady = 0, kPressed = 1, kArmed = 2, kDone = 3 };
  static constexpr double kTilt = -0.5235988;  // radians
  static constexpr double kTiltDuration = 0.5;

  static std::shared_ptr<NRMapAircraftView> initWithImage(pf::ui::ImageRef image);
  explicit NRMapAircraftView(pf::ui::ImageRef image);  // use initWithImage
  ~NRMapAircraftView() override;

  int mode() const { return mode_; }
  void setMode(int mode) { mode_ = mode; }
  std::shared_ptr<NRMapAircraftTouchDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRMapAircraftTouchDelegate> d) { delegate_ = std::move(d); }

  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesMoved(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

  void touchDown();
  void touchUp();

 private:
  void finishGesture();
  std::weak_ptr<NRMapAircraftTouchDelegate> delegate_;
  int mode_ = kReady;
  pf::gfx::Point prevTouchPoint_;
  double prevTime_ = 0;
};
