/*
 * A button whose title can be held to a fixed width; with a width of 100 and content starting at x
 * 0, the title runs from 14 to 114.
 */
#include "compose/NRLocationButton.h"

std::shared_ptr<NRLocationButton> NRLocationButton::button() { return std::make_shared<NRLocationButton>(); }
NRLocationButton::NRLocationButton() = default;
NRLocationButton::~NRLocationButton() = default;

void NRLocationButton::setTitleTextWidth(std::int32_t width) {
  titleTextWidth_ = width;
  setNeedsLayout();
}

// A width of 0 means none was set.
pf::gfx::Rect NRLocationButton::titleRectForContentRect(const pf::gfx::Rect& content) const {
  if (titleTextWidth_ == 0) return pf::ui::Button::titleRectForContentRect(content);
  return {content.origin.x + 14, content.origin.y, double(titleTextWidth_), content.size.height};
}
