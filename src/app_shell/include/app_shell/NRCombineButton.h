#pragma once
// A button whose picture, title and background are drawn in frames fixed at
// creation, whatever its content rectangle (the function buttons in the
// heads of detail, profile, topic and conversation pages, the web panel's
// toolbar). It shows the touch while highlighted. Main thread only.

#include <memory>

#include "pf/ui/Button.h"

class NRCombineButton : public pf::ui::Button {
 public:
  static std::shared_ptr<NRCombineButton> initWithFrame(const pf::gfx::Rect& frame, const pf::gfx::Rect& iconFrame,
                                                        const pf::gfx::Rect& textFrame, const pf::gfx::Rect& bgFrame);
  // No background frame: no background is drawn.
  static std::shared_ptr<NRCombineButton> initWithFrame(const pf::gfx::Rect& frame, const pf::gfx::Rect& iconFrame,
                                                        const pf::gfx::Rect& textFrame);
  NRCombineButton(const pf::gfx::Rect& frame, const pf::gfx::Rect& iconFrame, const pf::gfx::Rect& textFrame,
                  const pf::gfx::Rect& bgFrame);  // use initWithFrame
  ~NRCombineButton() override;

  pf::gfx::Rect imageRectForContentRect(const pf::gfx::Rect&) const override { return iconFrame_; }
  pf::gfx::Rect titleRectForContentRect(const pf::gfx::Rect&) const override { return textFrame_; }
  pf::gfx::Rect backgroundRectForBounds(const pf::gfx::Rect&) const override { return bgFrame_; }

 private:
  pf::gfx::Rect iconFrame_;
  pf::gfx::Rect textFrame_;
  pf::gfx::Rect bgFrame_;
};
