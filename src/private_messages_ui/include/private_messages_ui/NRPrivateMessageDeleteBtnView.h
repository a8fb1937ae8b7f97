#pragma once
// The delete bar of a conversation's delete mode: one button that shows the
// number of checked messages and is enabled only when there is one.
// Main thread only.

#include <functional>
#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui

class NRPrivateMessageDeleteBtnView : public pf::ui::View {
 public:
  static std::shared_ptr<NRPrivateMessageDeleteBtnView> initWithFrame(const pf::gfx::Rect& frame,
                                                                      std::function<void()> action);
  explicit NRPrivateMessageDeleteBtnView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRPrivateMessageDeleteBtnView() override;

  void setNumber(int count);
  int buttonStatus() const { return buttonStatus_; }
  void setButtonStatus(int status) { buttonStatus_ = status; }
  const std::shared_ptr<pf::ui::Button>& button() const { return button_; }
  const std::shared_ptr<pf::ui::Label>& label() const { return label_; }

 private:
  std::shared_ptr<pf::ui::Button> button_;
  std::shared_ptr<pf::ui::Label> label_;
  std::shared_ptr<pf::ui::ImageView> background_;
  int buttonStatus_ = 0;
};
