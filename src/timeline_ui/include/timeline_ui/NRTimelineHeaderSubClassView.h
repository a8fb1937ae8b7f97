#pragma once
// The filter bar over a home list: four picture buttons at the right end
// (all posts, own posts, posts with pictures, posts with music), a rounded
// highlight behind the current one, and a slide upward while its list is
// scrolled. Main thread only.

#include <array>
#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
}
class NRTimeLineHeaderViewDelegate;

class NRTimelineHeaderSubClassView : public pf::ui::View {
 public:
  static constexpr double kButtonWidth = 45;
  static constexpr double kButtonHeight = 35;
  static constexpr double kButtonTop = 9;
  static constexpr double kHighlightDuration = 0.3;

  static std::shared_ptr<NRTimelineHeaderSubClassView> initWithFrame(
      const pf::gfx::Rect& frame, const std::shared_ptr<NRTimeLineHeaderViewDelegate>& delegate);
  explicit NRTimelineHeaderSubClassView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRTimelineHeaderSubClassView() override;

  void setDelegate(const std::shared_ptr<NRTimeLineHeaderViewDelegate>& d) { delegate_ = d; }
  int curSelectIndex() const { return curSelectIndex_; }
  void setCurSelectIndex(int index) { curSelectIndex_ = index; }

  void onMainClassClicked(int tag);
  // Indexes above 3 are ignored.
  void setSelectedIndex(int index);
  void animateSelectedIndex(int index);
  void showSubClassViews(bool show);
  // The list's vertical offset: the bar slides up by it, at most its height.
  void handleScrollChanging(double offset);

  const std::array<std::shared_ptr<pf::ui::Button>, 4>& buttons() const { return buttons_; }
  const std::shared_ptr<pf::ui::View>& selectedBgView() const { return selectedBg_; }

 private:
  void build();
  pf::gfx::Rect highlightFrame(int index) const;

  std::weak_ptr<NRTimeLineHeaderViewDelegate> delegate_;
  std::array<std::shared_ptr<pf::ui::Button>, 4> buttons_;
  std::shared_ptr<pf::ui::View> selectedBg_;
  int curSelectIndex_ = 0;
};
