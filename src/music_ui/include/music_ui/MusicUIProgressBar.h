#pragma once
// A flat progress bar that draws itself: the remaining colour over the whole
// bar less a 1-point margin, the progress colour from x 2 to the progress.

#include "pf/gfx/Color.h"
#include "pf/ui/View.h"

class MusicUIProgressBar : public pf::ui::View {
 public:
  explicit MusicUIProgressBar(const pf::gfx::Rect& frame);

  double minValue() const { return minValue_; }
  double maxValue() const { return maxValue_; }
  double currentValue() const { return currentValue_; }
  void setMinValue(double v);
  void setMaxValue(double v);
  void setCurrentValue(double v);

  pf::gfx::Color lineColor = pf::gfx::Color::white();
  pf::gfx::Color progressColor = pf::gfx::Color::whiteLevel(0.25);
  pf::gfx::Color progressRemainingColor = pf::gfx::Color::whiteLevel(0.75);

  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  double minValue_ = 0;
  double maxValue_ = 1;
  double currentValue_ = 0;
};
