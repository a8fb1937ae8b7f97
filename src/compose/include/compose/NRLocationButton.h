#pragma once
// The place-name button of the location control: with a title width set, the
// title sits 14 points in from the left at that width.

#include <cstdint>
#include <memory>

#include "pf/ui/Button.h"

class NRLocationButton : public pf::ui::Button {
 public:
  static std::shared_ptr<NRLocationButton> button();
  NRLocationButton();
  ~NRLocationButton() override;

  std::int32_t titleTextWidth() const { return titleTextWidth_; }
  void setTitleTextWidth(std::int32_t width);

  pf::gfx::Rect titleRectForContentRect(const pf::gfx::Rect& contentRect) const override;

 private:
  std::int32_t titleTextWidth_ = 0;
};
