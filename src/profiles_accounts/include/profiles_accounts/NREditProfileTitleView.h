#pragma once
// The profile editor's title bar: cancel (tag 256), title, save (tag 257)
// with a spinner inside it. Taps go to the delegate (not retained).

#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
}  // namespace pf::ui

class NREditProfileTitleViewProtocol {
 public:
  virtual ~NREditProfileTitleViewProtocol() = default;
  virtual void titlebarButtonClicked(pf::ui::Button& button) {}
};

class NREditProfileTitleView : public pf::ui::View {
 public:
  static constexpr long kCancelTag = 256;
  static constexpr long kSaveTag = 257;

  static std::shared_ptr<NREditProfileTitleView> initWithFrame(const pf::gfx::Rect& frame,
                                                               const std::shared_ptr<NREditProfileTitleViewProtocol>& delegate);
  NREditProfileTitleView(const pf::gfx::Rect& frame, const std::shared_ptr<NREditProfileTitleViewProtocol>& delegate);

  void enableButtons(bool enable, long tag);
  // NO: the spinner turns and the save title hides; YES: the reverse.
  void showModifyButtonAnimation(bool stop);

  const std::shared_ptr<pf::ui::Button>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<pf::ui::Button>& saveButton() const { return saveButton_; }
  const std::shared_ptr<pf::ui::Label>& titleLable() const { return titleLable_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& activityView() const { return activityView_; }

 private:
  void build();

  std::weak_ptr<NREditProfileTitleViewProtocol> delegate_;
  std::shared_ptr<pf::ui::Button> cancelButton_;
  std::shared_ptr<pf::ui::Button> saveButton_;
  std::shared_ptr<pf::ui::Label> titleLable_;
  std::shared_ptr<pf::ui::ImageView> bgImageView_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> activityView_;
};
