#pragma once
// Page 0 of the micro-group screen: the label wall, the chosen group's card
// under it and that group's timeline filling the rest; the card and the
// timeline move when the wall's height changes. Taps in the card and the
// timeline become tap payloads for the screen's click dispatch. Main thread
// only.

#include <memory>

#include "app_shell/NRContainerView.h"
#include "richtext/NRMsgItemViewProtocol.h"

namespace pf::core {
struct Notification;
}
class NRClickItem;
class NRMicroGroupLabelWallViewController;
class NRMicroGroupSimpleInfoViewController;
class NRMicroGroupTimelineViewController;

class NRMicroGroupMyGroupsViewDelegate {
 public:
  virtual ~NRMicroGroupMyGroupsViewDelegate();
  virtual void closeWebView() {}
};

class NRMicroGroupMyGroupsView : public NRContainerView, public NRMsgItemViewProtocol {
 public:
  static constexpr double kCardHeight = 67;

  static std::shared_ptr<NRMicroGroupMyGroupsView> initWithFrame(const pf::gfx::Rect& frame,
                                                                 const std::shared_ptr<NRContainerViewDelegate>& delegate);
  NRMicroGroupMyGroupsView(const pf::gfx::Rect& frame,
                           const std::shared_ptr<NRContainerViewDelegate>& delegate);  // use initWithFrame
  ~NRMicroGroupMyGroupsView() override;

  void setGroupsViewDelegate(const std::shared_ptr<NRMicroGroupMyGroupsViewDelegate>& d) { groupsViewDelegate_ = d; }
  const std::shared_ptr<NRMicroGroupLabelWallViewController>& wallController() const { return wall_; }
  const std::shared_ptr<NRMicroGroupSimpleInfoViewController>& infoController() const { return info_; }
  const std::shared_ptr<NRMicroGroupTimelineViewController>& timelineController() const { return timeline_; }

  void startRefresh() override;
  // Shown again (its side bar button tapped): a wall whose load failed asks again.
  void viewWillLoad() override;
  void willRotateToInterfaceOrientation(int orientation) override;
  void groupWallHeightChanged(const pf::core::Notification& notification);

  // ---- Taps ----
  std::uint64_t answeredOperations() const override;
  void peltoGroupClicked(const std::shared_ptr<NRDataWQSmpInf>& group) override;
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) override;
  void videoImageClicked(const Record& record, const OptText& urlString) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage, const pf::gfx::Rect& frame) override;
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void itemSelected(const Record& record) override;
  bool itemCanSelect() override;
  void refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void refItemDeSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void CloseRight() override;

 private:
  void setSubViews();
  void send(const std::shared_ptr<NRClickItem>& item);

  std::weak_ptr<NRMicroGroupMyGroupsViewDelegate> groupsViewDelegate_;
  std::shared_ptr<NRMicroGroupLabelWallViewController> wall_;
  std::shared_ptr<NRMicroGroupSimpleInfoViewController> info_;
  std::shared_ptr<NRMicroGroupTimelineViewController> timeline_;
};
