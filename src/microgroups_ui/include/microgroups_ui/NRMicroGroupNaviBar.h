/*
 * Keeps two page buttons in an array, a separate refresh button and the tag of the current
 * selection, and tells a weakly held delegate about clicks. The delegate has separate calls for a
 * click and for a click on a button already selected, both carrying the button and its tag.
 */
#pragma once
// The micro-group screen's 64-point side bar: the group page and @-me page
// buttons (the selection background slides to the chosen one), the refresh
// button, and the mention badge on the @-me button.

#include <array>
#include <cstdint>
#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui
class NRNavigationButton;

class NRMicroGroupNaviBarDelegate {
 public:
  virtual ~NRMicroGroupNaviBarDelegate();
  virtual void onNaviBtnClick(pf::ui::Button& button, std::int32_t tag) = 0;
  virtual void onNaviBtnClickWhenSelected(pf::ui::Button& button, std::int32_t tag) = 0;
};

class NRMicroGroupNaviBar : public pf::ui::View {
 public:
  static constexpr std::int32_t kGroupTag = 0;
  static constexpr std::int32_t kAtMeTag = 1;
  // Not an index into navBtns_, which has two entries; the refresh button is kept in refreshBtn_
  // and reached through refreshButton().
  static constexpr std::int32_t kRefreshTag = 3;
  static constexpr double kWidth = 64;

  static std::shared_ptr<NRMicroGroupNaviBar> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRMicroGroupNaviBar(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRMicroGroupNaviBar() override;

  void setDelegate(const std::shared_ptr<NRMicroGroupNaviBarDelegate>& d) { delegate_ = d; }
  void onBtnClick(pf::ui::Button& button);
  void setNewMentionNum(std::int32_t count);
  void respondToRotate(int orientation);

  // The index is not checked: 0 and 1 are valid, and a negative one turns into a huge unsigned
  // value in the cast.
  const std::shared_ptr<NRNavigationButton>& navButton(int index) const { return navBtns_[static_cast<std::size_t>(index)]; }
  const std::shared_ptr<pf::ui::Button>& refreshButton() const { return refreshBtn_; }
  const std::shared_ptr<pf::ui::ImageView>& buttonGroundView() const { return buttonGroundView_; }
  std::int32_t currentSelect() const { return currentSelect_; }

 private:
  void buildButtons();
  std::shared_ptr<NRNavigationButton> buildOneButton(const pf::gfx::Rect& frame, std::int32_t tag, const char* image,
                                                     const char* text, const char* highlight);
  void setNormalImages(std::int32_t selectedTag);

  std::weak_ptr<NRMicroGroupNaviBarDelegate> delegate_;
  std::array<std::shared_ptr<NRNavigationButton>, 2> navBtns_;
  std::shared_ptr<pf::ui::Button> refreshBtn_;
  std::shared_ptr<pf::ui::ImageView> buttonGroundView_;
  // Starts at 0, the value of kGroupTag, so the group page counts as selected from the start.
  std::int32_t currentSelect_ = 0;
};
