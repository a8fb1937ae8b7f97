#pragma once
// The map screen's loading indicator: a 30-degree wedge whose bright leading
// edge is the view's right side and whose tail fades to the left, turning
// once every `duration` seconds around the view's bottom-right corner (the
// layer's anchor moves there, so that corner sits where the view was
// centred). Turns follow one another until stopAnimation, which also takes
// the view off screen; a turn that is interrupted ends the repetition.

#include <memory>

#include "pf/gfx/Color.h"
#include "pf/ui/View.h"

class NRRadarView : public pf::ui::View {
 public:
  static constexpr const char* kAnimationKey = "transform";
  static std::shared_ptr<NRRadarView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRRadarView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRRadarView() override;

  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return isAnimating_; }
  // Called when a turn ends; `finished` is false when it was interrupted.
  void animationDidStop(bool finished);

  double radius() const { return radius_; }
  void setRadius(double r) { radius_ = r; }
  double duration() const { return duration_; }
  void setDuration(double d) { duration_ = d; }
  pf::gfx::Color strokeColor() const { return strokeColor_; }

  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;
  void drawInContext(pf::gfx::BitmapContext& context);

 private:
  void addTurn();
  pf::gfx::Color strokeColor_;
  pf::gfx::Color fillColor_;
  double radius_ = 0;
  double angle_ = 0;
  double duration_ = 3.0;
  bool isRepeat_ = true;
  bool isAnimating_ = false;
  double angleOfMiddleLine_ = 4.712389;
};
