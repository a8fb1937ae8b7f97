#pragma once
// The arrow bar under the channel rows: a tap flips the arrow and reports the
// new state (up: the panel is expanded and the arrow offers to collapse it).
// Every setter reports, also when the state did not change. Main thread only.

#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui

class NRChannelPanelBottomViewDelegate {
 public:
  virtual ~NRChannelPanelBottomViewDelegate();
  virtual void arrowDirectionDidChange(bool isArrowUp) = 0;
};

class NRChannelPanelBottomView : public pf::ui::View {
 public:
  static constexpr const char* kBarImage = "t_pelto_guangchang_title_down.png";
  static constexpr const char* kArrowUpImage = "t_pelto_guangchang_title_down_icon_up.png";
  static constexpr const char* kArrowDownImage = "t_pelto_guangchang_title_down_icon_down.png";

  static std::shared_ptr<NRChannelPanelBottomView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRChannelPanelBottomView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRChannelPanelBottomView() override;

  std::shared_ptr<NRChannelPanelBottomViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRChannelPanelBottomViewDelegate>& d) { delegate_ = d; }

  bool isArrowUp() const { return isArrowUp_; }
  void setIsArrowUp(bool up);
  void setArrowDirectionToUp() { setIsArrowUp(true); }
  void setArrowDirectionToDown() { setIsArrowUp(false); }
  void enlargeChannelPanel() { setIsArrowUp(true); }
  void OnButtonTouched();

  const std::shared_ptr<pf::ui::Button>& button() const { return button_; }
  const std::shared_ptr<pf::ui::ImageView>& arrowImageView() const { return arrowImageView_; }

 private:
  std::shared_ptr<pf::ui::Button> button_;
  std::shared_ptr<pf::ui::ImageView> backgroundView_;
  std::shared_ptr<pf::ui::ImageView> arrowImageView_;
  bool isArrowUp_ = false;
  std::weak_ptr<NRChannelPanelBottomViewDelegate> delegate_;
};
