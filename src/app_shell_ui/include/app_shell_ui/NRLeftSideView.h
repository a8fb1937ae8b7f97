#pragma once
// The left side of the root page: the navigation bar (NRNaviBar, 64 points)
// and the 488-point content area showing one of six content pages (page
// types 1 own profile, 2 home, 3 mentions, 4 private messages, 5 search, 6
// hall). Pages are built on first use through NRPageFactory and kept;
// switching cross-fades them (0.25 s). Tapping the tab of the page shown
// refreshes it, switching to its first tab when it has unread items.
// Main thread only.

#include <array>
#include <memory>

#include "app_shell_ui/NRNaviBar.h"
#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
}
class NRContainerView;
class NRContainerViewDelegate;

class NRLeftSideViewDelegate {
 public:
  virtual ~NRLeftSideViewDelegate();
  virtual void closeWebViewIfExist() {}
  virtual void tabPageWillChange() {}
  virtual void toolsButtonDidClick(int tag) {}
};

class NRLeftSideView : public pf::ui::View, public NRNaviBarDelegate {
 public:
  static constexpr double kWidth = 552;
  static constexpr double kFadeDuration = 0.25;

  static std::shared_ptr<NRLeftSideView> initWithFrame(const pf::gfx::Rect& frame,
                                                       const std::shared_ptr<NRContainerViewDelegate>& pagesDelegate);
  explicit NRLeftSideView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRLeftSideView() override;

  std::shared_ptr<NRLeftSideViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRLeftSideViewDelegate>& d) { delegate_ = d; }

  void switchToPage(int pageType, int tabIndex);
  void setCurrentMsgView(int pageType, int tabIndex, bool animated);
  std::shared_ptr<NRContainerView> buildMsgViewWithType(int pageType, int tabIndex);
  void setMsgViewFrame(const std::shared_ptr<NRContainerView>& page);
  void UpdateToInterfaceOrientation(int orientation);
  void destroyMsgViews();

  void btnDidClick(NRNaviBar& bar, int tag) override;
  void btnDidClickWhenSelected(NRNaviBar& bar, int tag) override;

  const std::shared_ptr<NRContainerView>& currentMsgView() const { return currentMsgView_; }
  // The page kept for a page type (1 to 6), or null.
  std::shared_ptr<NRContainerView> msgView(int pageType) const;
  const std::shared_ptr<NRNaviBar>& navigationBar() const { return navigationBar_; }
  const std::shared_ptr<pf::ui::View>& mainView() const { return nrMainView_; }
  const std::shared_ptr<pf::ui::View>& navigationBarContainer() const { return nrNavigationBar_; }

 private:
  void build();
  std::weak_ptr<NRLeftSideViewDelegate> delegate_;
  std::weak_ptr<NRContainerViewDelegate> pagesDelegate_;
  std::shared_ptr<pf::ui::View> nrNavigationBar_;
  std::shared_ptr<pf::ui::View> nrMainView_;
  std::shared_ptr<pf::ui::ImageView> shadeLeft_;
  std::shared_ptr<pf::ui::ImageView> shadeRight_;
  std::array<std::shared_ptr<NRContainerView>, 6> arMsgViews_;
  std::shared_ptr<NRContainerView> currentMsgView_;
  std::shared_ptr<NRNaviBar> navigationBar_;
};
