#pragma once
// The map's default pin: a round head on a needle, 16 x 32 points, whose
// needle tip lies on the annotation's point. A pin that animatesDrop falls
// onto its place from above the map when the map adds it.

#include "pf/map/AnnotationView.h"

namespace pf::map {

enum class PinColor : int { Red = 0, Green = 1, Purple = 2 };

class PinAnnotationView : public AnnotationView {
 public:
  static constexpr double kWidth = 16;
  static constexpr double kHeight = 32;
  static constexpr double kDropDuration = 0.3;

  PinAnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);
  ~PinAnnotationView() override;

  PinColor pinColor() const { return pinColor_; }
  void setPinColor(PinColor color);
  bool animatesDrop() const { return animatesDrop_; }
  void setAnimatesDrop(bool v) { animatesDrop_ = v; }

  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  PinColor pinColor_ = PinColor::Red;
  bool animatesDrop_ = false;
};

}  // namespace pf::map
