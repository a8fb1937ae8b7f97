#pragma once
// The discovery hall (page type 6 of the left side): the channel panel across
// the top and, below it, one tab view at a time: hot topics, hot messages,
// hot users, famous users, people you may know, nearby users, nearby
// messages (tab types 0 to 6), or the messages of one server channel (7).
// Tabs are built on first use and kept; a server channel's tab is built anew
// for every other channel. The tab area starts at the panel's height.
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "app_shell/NRContainerView.h"
#include "discovery_ui/NRBroadcastHallHeadViewDelegate.h"

class NRChannelPanel;

class NRBroadcastHallRootController : public NRContainerView, public NRBroadcastHallHeadViewDelegate {
 public:
  static constexpr std::int32_t kTypeCount = 8;
  static constexpr std::int32_t kChannelTabType = 7;
  static constexpr std::int32_t kNoTab = 8;
  static constexpr double kInitialPanelHeight = 231;

  static std::shared_ptr<NRBroadcastHallRootController> initWithFrame(
      const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate,
      std::int32_t tabIndex);
  NRBroadcastHallRootController(const pf::gfx::Rect& frame, std::int32_t pageType,
                                const std::shared_ptr<NRContainerViewDelegate>& delegate);  // use initWithFrame
  ~NRBroadcastHallRootController() override;

  // ---- Container hooks ----
  void switchPageToTabByIndex(int tabIndex) override;
  void viewWillLoad() override;
  void viewWillUnload() override;
  void initLocalData() override;
  void startRefresh() override;
  void willRotateToInterfaceOrientation(int orientation) override;

  // ---- Panel ----
  void BHallHeadButtonDidClick(std::int32_t tabType, std::int32_t channelId) override;
  void channelPanelHeightDidChange(NRChannelPanel& panel, std::int32_t newHeight) override;
  // Collapses the panel (a hall list started to be dragged).
  void channelListViewDidScroll();

  static std::int32_t getTypeByTabIndex(std::int32_t tabIndex);
  pf::gfx::Rect getCurClientRect() const;
  void ShowTheViewByType(std::int32_t type, std::int32_t channelId);
  std::shared_ptr<NRContainerView> BuildViewByType(std::int32_t type, std::int32_t channelId);

  const std::shared_ptr<NRChannelPanel>& channelPanel() const { return channelPanel_; }
  std::shared_ptr<NRContainerView> tabView(std::int32_t type) const;
  const std::shared_ptr<NRContainerView>& curShowView() const { return curShowView_; }
  std::int32_t curShowType() const { return curShowType_; }
  std::int32_t curnChannelID() const { return curnChannelID_; }
  std::int32_t curnListViewPosY() const { return curnListViewPosY_; }

 private:
  std::array<std::shared_ptr<NRContainerView>, kTypeCount> nrTableViews_;
  std::shared_ptr<NRChannelPanel> channelPanel_;
  std::shared_ptr<NRContainerView> curShowView_;
  std::int32_t curShowType_ = kNoTab;
  std::int32_t curnChannelID_ = -1;
  std::int32_t curnListViewPosY_ = static_cast<std::int32_t>(kInitialPanelHeight);
};
