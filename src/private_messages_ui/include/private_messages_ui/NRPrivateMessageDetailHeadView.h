#pragma once
// The earlier-messages bar at the top of a conversation: a tap anywhere
// loads older messages; while they load it shows a spinner and "loading".
// Main thread only.

#include <functional>
#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
}  // namespace pf::ui

class NRPrivateMessageDetailHeadView : public pf::ui::View {
 public:
  static std::shared_ptr<NRPrivateMessageDetailHeadView> initWithFrame(const pf::gfx::Rect& frame,
                                                                       std::function<void()> action);
  explicit NRPrivateMessageDetailHeadView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRPrivateMessageDetailHeadView() override;

  void setViewIsRuning(bool running);
  bool isActivity() const { return running_; }
  const std::shared_ptr<pf::ui::Label>& label() const { return label_; }
  const std::shared_ptr<pf::ui::Button>& button() const { return button_; }

 private:
  std::shared_ptr<pf::ui::Button> button_;
  std::shared_ptr<pf::ui::ImageView> icon_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> indicator_;
  std::shared_ptr<pf::ui::Label> label_;
  bool running_ = false;
};
