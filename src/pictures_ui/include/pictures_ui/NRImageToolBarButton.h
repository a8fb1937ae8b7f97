#pragma once
// The icon-and-title button of the picture screens: its image and title are
// drawn in two rectangles fixed at creation, whatever size it is given later.
// A title drawn outside the button's bounds (the word under an icon) takes
// taps as the button does.

#include "pf/ui/Button.h"

class NRImageToolBarButton : public pf::ui::Button {
 public:
  NRImageToolBarButton(const pf::gfx::Rect& frame, const pf::gfx::Rect& iconFrame, const pf::gfx::Rect& textFrame);
  pf::gfx::Rect imageRectForContentRect(const pf::gfx::Rect& contentRect) const override { return iconGap_; }
  pf::gfx::Rect titleRectForContentRect(const pf::gfx::Rect& contentRect) const override { return textGap_; }
  bool pointInside(pf::gfx::Point point, const pf::ui::Event* event) const override;

 private:
  pf::gfx::Rect textGap_;
  pf::gfx::Rect iconGap_;
};
