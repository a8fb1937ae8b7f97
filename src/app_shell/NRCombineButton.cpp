/*
 * Builds a button that stores separate rectangles for its icon, text and background and shows a
 * touch highlight. Both factories end in the same constructor.
 */
#include "app_shell/NRCombineButton.h"

using pf::gfx::Rect;

std::shared_ptr<NRCombineButton> NRCombineButton::initWithFrame(const Rect& frame, const Rect& iconFrame,
                                                                const Rect& textFrame, const Rect& bgFrame) {
  return std::make_shared<NRCombineButton>(frame, iconFrame, textFrame, bgFrame);
}

std::shared_ptr<NRCombineButton> NRCombineButton::initWithFrame(const Rect& frame, const Rect& iconFrame,
                                                                const Rect& textFrame) {
  // Callers of this overload give no background area, so bgFrame_ holds a default-constructed
  // Rect.
  return std::make_shared<NRCombineButton>(frame, iconFrame, textFrame, Rect());
}

NRCombineButton::NRCombineButton(const Rect& frame, const Rect& iconFrame, const Rect& textFrame, const Rect& bgFrame)
    : pf::ui::Button(frame), iconFrame_(iconFrame), textFrame_(textFrame), bgFrame_(bgFrame) {
  setShowsTouchWhenHighlighted(true);
}

NRCombineButton::~NRCombineButton() = default;
