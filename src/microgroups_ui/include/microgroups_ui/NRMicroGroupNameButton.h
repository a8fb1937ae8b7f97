#pragma once
// The label of one group on the wall: a stretched background picture, the
// name shortened in the middle, and the new-message badge at its top right.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/Button.h"

class NRUnReadView;

class NRMicroGroupNameButton : public pf::ui::Button {
 public:
  static constexpr const char* kNormalImage = "pelto_weiqun_mid_top_qun_bg01_default.png";
  static constexpr const char* kPressedImage = "pelto_weiqun_mid_top_qun_bg02_pressed.png";
  static constexpr const char* kSelectedImage = "pelto_weiqun_mid_top_qun_bg02_default.png";

  static std::shared_ptr<NRMicroGroupNameButton> initWithFrame(const pf::gfx::Rect& frame, const pf::gfx::Rect& iconFrame,
                                                               const pf::gfx::Rect& textFrame);
  NRMicroGroupNameButton(const pf::gfx::Rect& frame, const pf::gfx::Rect& iconFrame,
                         const pf::gfx::Rect& textFrame);  // use initWithFrame
  ~NRMicroGroupNameButton() override;

  pf::gfx::Rect imageRectForContentRect(const pf::gfx::Rect&) const override { return iconGap_; }
  // The label's picture fills the picture rectangle, stretched.
  pf::gfx::Rect backgroundRectForBounds(const pf::gfx::Rect&) const override { return iconGap_; }
  pf::gfx::Rect titleRectForContentRect(const pf::gfx::Rect&) const override { return textGap_; }
  void changeStates(bool selected);
  // A text shows the badge; none removes it.
  void setUnRead(const std::optional<std::string>& text);
  const std::shared_ptr<NRUnReadView>& unReadView() const { return unReadView_; }
  bool showsBadge() const;

 private:
  pf::gfx::Rect iconGap_;
  pf::gfx::Rect textGap_;
  std::shared_ptr<NRUnReadView> unReadView_;
};
