#pragma once
// The @-me page: the left side's content page for the mentions entry. A tab
// strip chooses whose mentions are listed (everybody's, followed accounts',
// verified accounts'); each tab has its own timeline container, built the
// first time the tab is shown and kept. The per-account switch that hides
// reposts without text sets the sub type of every list: each list remembers
// the switch it was built or last changed with and follows the current one
// whenever it is shown; a confirmed change of the switch drops all lists and
// builds the shown one again. Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "app_shell/NRContainerView.h"
#include "timeline_ui/NRAtMeHeadViewDelegate.h"

namespace pf::core {
struct Notification;
}
class NRAtMeHeadView;
class NRTimelineView;

class NRAtMeRootViewController : public NRContainerView, public NRAtMeHeadViewDelegate {
 public:
  static constexpr int kTabs = 3;
  static constexpr double kHeadHeight = 42;
  static constexpr std::uint8_t kHidingSubType = 5;

  static std::shared_ptr<NRAtMeRootViewController> initWithFrame(
      const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate);
  NRAtMeRootViewController(const pf::gfx::Rect& frame, std::int32_t pageType,
                           const std::shared_ptr<NRContainerViewDelegate>& delegate);  // use initWithFrame
  ~NRAtMeRootViewController() override;

  // Makes the root page's mentions entry (page type 3) this page.
  static void registerWithPageFactory();

  // Tab -> list message type: 1 -> 9, 2 -> 10, anything else -> 2.
  static std::uint8_t getMsgTypeByAtType(int tab);
  // The hide-reposts-without-text switch as it is now.
  static bool isShieldingNullRefer();

  void ShowTheViewByType(int tab);
  std::shared_ptr<NRTimelineView> BuildViewByType(int tab);
  pf::gfx::Rect getCurClientRect() const;
  void processShieldNullRefer(const pf::core::Notification& notification);
  void destroyAllTimelineViews();

  void HeadButtonDidClick(int tab) override;

  void viewWillLoad() override;
  void viewWillUnload() override;
  void initLocalData() override;
  void startRefresh() override;
  void startRefresh(int tabIndex) override;
  void willRotateToInterfaceOrientation(int orientation) override;

  // State (tests).
  int curAtMeType() const { return curAtMeType_; }
  const std::shared_ptr<NRTimelineView>& curAtMeView() const { return curAtMeView_; }
  const std::shared_ptr<NRTimelineView>& list(int tab) const { return nrTableViews_[static_cast<std::size_t>(tab)]; }
  const std::shared_ptr<NRAtMeHeadView>& headView() const { return headView_; }

 private:
  void build();

  std::array<std::shared_ptr<NRTimelineView>, kTabs> nrTableViews_;
  // The switch each list was built or last changed with.
  std::array<bool, kTabs> shielding_{};
  int curAtMeType_ = -1;
  std::shared_ptr<NRTimelineView> curAtMeView_;
  std::shared_ptr<NRAtMeHeadView> headView_;
};
