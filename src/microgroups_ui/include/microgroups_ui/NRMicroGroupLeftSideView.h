#pragma once
// The micro-group screen's left column: the side bar and the main area
// holding the my-groups page (made at once) or the mentioned page (made and
// refreshed the first time it is shown); both are kept until the column
// goes. The bar's @-me badge follows the poller's mention count.

#include <array>
#include <cstdint>
#include <memory>

#include "microgroups_ui/NRMicroGroupMyGroupsView.h"
#include "microgroups_ui/NRMicroGroupNaviBar.h"
#include "pf/ui/View.h"

namespace pf::core {
struct Notification;
}
class NRContainerView;
class NRContainerViewDelegate;

class NRMgLeftSideViewDelegate {
 public:
  virtual ~NRMgLeftSideViewDelegate();
  virtual void closeWebViewIfExist() {}
  virtual void tabPageWillChange() {}
};

class NRMicroGroupLeftSideView : public pf::ui::View,
                                 public NRMicroGroupNaviBarDelegate,
                                 public NRMicroGroupMyGroupsViewDelegate {
 public:
  static constexpr double kWidth = 552;

  static std::shared_ptr<NRMicroGroupLeftSideView> initWithFrame(const pf::gfx::Rect& frame,
                                                                 const std::shared_ptr<NRContainerViewDelegate>& delegate);
  NRMicroGroupLeftSideView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRMicroGroupLeftSideView() override;

  void setLeftSideViewDelegate(const std::shared_ptr<NRMgLeftSideViewDelegate>& d) { leftSideViewDelegate_ = d; }
  std::shared_ptr<NRContainerView> primaryViewOfIndex(int index);
  std::shared_ptr<NRContainerView> existingPrimaryView(int index) const {
    return primaryViews_[static_cast<std::size_t>(index)];
  }
  const std::shared_ptr<NRContainerView>& currentMsgView() const { return currentMsgView_; }
  const std::shared_ptr<NRMicroGroupNaviBar>& navigationBar() const { return navigationBar_; }
  const std::shared_ptr<pf::ui::View>& leftMainView() const { return leftMainView_; }

  void onNaviBtnClick(pf::ui::Button& button, std::int32_t tag) override;
  void onNaviBtnClickWhenSelected(pf::ui::Button& button, std::int32_t tag) override;
  void closeWebView() override;
  void newMentionedMsg(const pf::core::Notification& notification);
  void clearMentionedMsg();
  void willAnimateRotationToInterfaceOrientation(int orientation);
  void didRotateFromInterfaceOrientation(int orientation);

 private:
  void build(const std::shared_ptr<NRContainerViewDelegate>& delegate);

  std::weak_ptr<NRMgLeftSideViewDelegate> leftSideViewDelegate_;
  std::weak_ptr<NRContainerViewDelegate> delegate_;
  std::shared_ptr<NRMicroGroupNaviBar> navigationBar_;
  std::shared_ptr<NRContainerView> currentMsgView_;
  std::shared_ptr<pf::ui::View> leftMainView_;
  std::array<std::shared_ptr<NRContainerView>, 2> primaryViews_;
};
