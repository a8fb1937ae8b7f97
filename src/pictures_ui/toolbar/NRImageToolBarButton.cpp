#include "pictures_ui/NRImageToolBarButton.h"

NRImageToolBarButton::NRImageToolBarButton(const pf::gfx::Rect& frame, const pf::gfx::Rect& iconFrame,
                                           const pf::gfx::Rect& textFrame)
    : pf::ui::Button(frame), textGap_(textFrame), iconGap_(iconFrame) {}
