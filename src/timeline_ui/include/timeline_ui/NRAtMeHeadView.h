#pragma once
// The @-me page's tab strip: three buttons side by side, centred on a
// 480-point band (never left of x 0), over a translucent grey background
// with a bottom line. The current tab has a black title and its selected
// background, the others a grey title and their plain background. Buttons
// act on touch down. Main thread only.

#include <array>
#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui
class NRAtMeHeadViewDelegate;

class NRAtMeHeadView : public pf::ui::View {
 public:
  static constexpr double kHeight = 42;
  static constexpr double kButtonTop = 4;
  static constexpr double kButtonHeight = 37;
  static constexpr double kBandWidth = 480;

  static std::shared_ptr<NRAtMeHeadView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRAtMeHeadView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRAtMeHeadView() override;

  std::shared_ptr<NRAtMeHeadViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRAtMeHeadViewDelegate>& delegate) { delegate_ = delegate; }

  // x of the first button for a strip of width w.
  static double firstButtonX(double width);
  void setAllbuttonNomalBg(int tab);
  void btnActionShowAll();
  void btnActionShowFollower();
  void btnActionShowVip();
  // 0 acts as a tap on tab 0; any other value does nothing.
  void switchTabByIndex(int index);

  int currentTab() const { return currentTab_; }
  const std::shared_ptr<pf::ui::Button>& button(int tab) const { return buttons_[static_cast<std::size_t>(tab)]; }
  const std::shared_ptr<pf::ui::ImageView>& bottomLine() const { return bottomLine_; }

 private:
  void initToolbars();
  void tapped(int tab);

  std::weak_ptr<NRAtMeHeadViewDelegate> delegate_;
  std::array<std::shared_ptr<pf::ui::Button>, 3> buttons_;
  std::shared_ptr<pf::ui::ImageView> bottomLine_;
  int currentTab_ = 0;
};
