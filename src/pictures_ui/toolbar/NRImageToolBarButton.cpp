/*
 * Widens a button's touch area: a point outside the button still counts when it falls in a text
 * rectangle of positive size, given in the button's own coordinates.
 */
#include "pictures_ui/NRImageToolBarButton.h"

NRImageToolBarButton::NRImageToolBarButton(const pf::gfx::Rect& frame, const pf::gfx::Rect& iconFrame,
                                           const pf::gfx::Rect& textFrame)
    : pf::ui::Button(frame), textGap_(textFrame), iconGap_(iconFrame) {}

bool NRImageToolBarButton::pointInside(pf::gfx::Point point, const pf::ui::Event* event) const {
  if (pf::ui::Button::pointInside(point, event)) return true;
  return textGap_.size.width > 0 && textGap_.size.height > 0 && textGap_.contains(point);
}
