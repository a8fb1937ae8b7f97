#pragma once
// The tab button of the navigation bars (root page, micro-group page): the
// picture and the title sit in frames fixed at creation, an unread badge at
// (5, icon y - 8, 52, 20) comes and goes with its text, and a background
// view marks the selected tab. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/Button.h"

namespace pf::ui {
class ImageView;
}
class NRUnReadView;

class NRNavigationButton : public pf::ui::Button {
 public:
  static std::shared_ptr<NRNavigationButton> initWithFrame(const pf::gfx::Rect& frame, const pf::gfx::Rect& iconFrame,
                                                           const pf::gfx::Rect& textFrame);
  NRNavigationButton(const pf::gfx::Rect& frame, const pf::gfx::Rect& iconFrame,
                     const pf::gfx::Rect& textFrame);  // use initWithFrame
  ~NRNavigationButton() override;

  pf::gfx::Rect imageRectForContentRect(const pf::gfx::Rect& contentRect) const override { return iconFrame_; }
  pf::gfx::Rect titleRectForContentRect(const pf::gfx::Rect& contentRect) const override { return textFrame_; }

  // With a text the badge shows it on top; with none it is removed.
  void setUnRead(const std::optional<std::string>& text);
  // Shows (at the back) or removes the background view; unchanged flags do nothing.
  void setBackgroundViewShow(bool show);
  bool isBackgroundViewShown() const { return backgroundShown_; }

  const std::shared_ptr<NRUnReadView>& unReadView() const { return unReadView_; }
  const std::shared_ptr<pf::ui::ImageView>& backgroundView() const { return backgroundView_; }

 private:
  void build();
  pf::gfx::Rect iconFrame_;
  pf::gfx::Rect textFrame_;
  std::shared_ptr<pf::ui::ImageView> backgroundView_;
  std::shared_ptr<NRUnReadView> unReadView_;
  bool backgroundShown_ = false;
};
