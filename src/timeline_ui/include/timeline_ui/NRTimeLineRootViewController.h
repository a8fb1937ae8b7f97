#pragma once
// The home page: the left side's content page for the home entry. It shows
// one message list at a time, chosen by the group header (all groups, the
// two fixed groups, any other group) and the filter bar over each list (all
// posts, own posts, pictures, music). Each list is a timeline container kept
// in one of seven slots and built on first use; only the slot of ordinary
// groups is rebuilt when another group is chosen. The filter bar slides up
// while its list is scrolled and the list grows into the space.
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "app_shell/NRContainerView.h"
#include "timeline_ui/NRTimeLineHeaderViewDelegate.h"

namespace pf::core {
struct Notification;
}
class NRTimeLineHeaderView;
class NRTimelineHeaderSubClassView;
class NRTimelineView;

class NRTimeLineRootViewController : public NRContainerView, public NRTimeLineHeaderViewDelegate {
 public:
  static constexpr int kSlots = 7;
  static constexpr double kHeadHeight = 52;

  static std::shared_ptr<NRTimeLineRootViewController> initWithFrame(
      const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate);
  NRTimeLineRootViewController(const pf::gfx::Rect& frame, std::int32_t pageType,
                               const std::shared_ptr<NRContainerViewDelegate>& delegate);  // use initWithFrame
  ~NRTimeLineRootViewController() override;

  // Makes the root page's home entry (page type 2) this page.
  static void registerWithPageFactory();

  void ShowTheViewByType(std::int64_t groupID, int index);
  std::shared_ptr<NRTimelineView> BuildViewByType(std::int64_t groupID, int index);
  static int getIndexByGroupID(std::int64_t groupID);

  void timelineClassDidSelected(std::int64_t groupID, int index) override;
  void timelineSubClassDidSelected(std::int64_t groupID, int index) override;
  void handleScrollNotification(const pf::core::Notification& notification);
  void adjustFrameOfListView(int orientation);

  void startRefresh() override;
  void startRefresh(int tabIndex) override;
  void viewWillLoad() override;
  void viewWillUnload() override;
  void initLocalData() override;
  void willRotateToInterfaceOrientation(int orientation) override;

  // State (tests).
  const std::shared_ptr<NRTimelineView>& curTimelineView() const { return curTimelineView_; }
  const std::shared_ptr<NRTimelineView>& list(int index) const { return nrTableViews_[static_cast<std::size_t>(index)]; }
  const std::shared_ptr<NRTimelineHeaderSubClassView>& filterBar(int index) const {
    return subHeadView_[static_cast<std::size_t>(index)];
  }
  const std::shared_ptr<NRTimeLineHeaderView>& headView() const { return headView_; }
  std::int64_t curGroupID() const { return curGroupID_; }
  int curIndex() const { return curIndex_; }
  int curSubClass() const { return curSubClass_; }

 private:
  void build();

  std::array<std::shared_ptr<NRTimelineView>, kSlots> nrTableViews_;
  std::int64_t curGroupID_ = 0;
  int curIndex_ = 0;
  int curSubClass_ = 0;
  std::shared_ptr<NRTimelineView> curTimelineView_;
  std::shared_ptr<NRTimeLineHeaderView> headView_;
  std::array<std::shared_ptr<NRTimelineHeaderSubClassView>, kSlots> subHeadView_;
};
