#pragma once
// The two-button switch of the search strip between the kept keywords
// (tag 4096) and the kept topics (tag 4097), with a highlight that slides
// under the chosen button. Main thread only.

#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class Control;
class ImageView;
}  // namespace pf::ui

class NRSearchTabBarDelegate {
 public:
  virtual ~NRSearchTabBarDelegate();
  virtual void tabDidChanged(class NRSearchTabBar& bar, long tag) = 0;
};

class NRSearchTabBar : public pf::ui::View {
 public:
  static constexpr long kKeywordTag = 4096;
  static constexpr long kTopicTag = 4097;

  static std::shared_ptr<NRSearchTabBar> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRSearchTabBar(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRSearchTabBar() override;

  void setTabBarDelegate(const std::shared_ptr<NRSearchTabBarDelegate>& d) { delegate_ = d; }
  long currentTag() const { return currBtnTag_; }
  std::shared_ptr<pf::ui::Button> button(long tag) const;
  const std::shared_ptr<pf::ui::ImageView>& highlight() const { return bgImageView_; }
  void buttonDidTouch(pf::ui::Control& sender);

 private:
  void build();
  void colourTitles();

  std::weak_ptr<NRSearchTabBarDelegate> delegate_;
  std::shared_ptr<pf::ui::ImageView> bgImageView_;
  std::shared_ptr<pf::ui::Button> keywordBtn_;
  std::shared_ptr<pf::ui::Button> topicBtn_;
  long currBtnTag_ = kKeywordTag;
};
