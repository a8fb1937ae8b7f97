#pragma once
// A two-finger pinch: begins once the distance between the fingers changed
// by kHysteresis points, changes with every move and ends when fewer than
// two fingers remain. scale() is the distance now over the distance when the
// second finger came down.

#include "pf/ui/GestureRecognizer.h"

namespace pf::map {

class PinchRecognizer : public pf::ui::GestureRecognizer {
 public:
  static constexpr double kHysteresis = 8;
  bool isContinuous() const override { return true; }
  double scale() const { return scale_; }
  // The midpoint between the fingers when the pinch began, in window coordinates.
  pf::gfx::Point startCentroid() const { return startCentroid_; }

  void touchesBegan(const std::vector<std::shared_ptr<pf::ui::Touch>>& touches, const pf::ui::Event& event) override;
  void touchesMoved(const std::vector<std::shared_ptr<pf::ui::Touch>>& touches, const pf::ui::Event& event) override;
  void touchesEnded(const std::vector<std::shared_ptr<pf::ui::Touch>>& touches, const pf::ui::Event& event) override;
  void reset() override;

 private:
  int activeTouches() const;
  double distance() const;
  double startDistance_ = 0;
  double scale_ = 1;
  pf::gfx::Point startCentroid_;
};

}  // namespace pf::map
