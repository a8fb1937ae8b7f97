#pragma once
// The channel panel across the top of the discovery hall: the channel rows
// (NRChannelPanelInternalView) over the arrow bar (NRChannelPanelBottomView).
// A tap on the bar, a downward or upward swipe, choosing a channel and the
// hall's list drags expand or collapse it; every new height goes to the
// hall. The first arrow report after creation (the hall's first channel) is
// swallowed, so the panel does not animate while the hall is built.
// Collapsed it is 134 points high, expanded 232 (two rows) or 330 (three).
// Main thread only.

#include <cstdint>
#include <memory>

#include "discovery_ui/NRChannelPanelBottomView.h"
#include "discovery_ui/NRChannelPanelInternalView.h"
#include "pf/ui/View.h"

namespace pf::ui {
class SwipeGestureRecognizer;
}
class NRBroadcastHallHeadViewDelegate;

class NRChannelPanel : public pf::ui::View,
                       public NRChannelPanelBottomViewDelegate,
                       public NRChannelPanelInternalViewDelegate {
 public:
  static constexpr double kBarHeight = 34;

  static std::shared_ptr<NRChannelPanel> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRChannelPanel(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRChannelPanel() override;

  std::shared_ptr<NRBroadcastHallHeadViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRBroadcastHallHeadViewDelegate>& d) { delegate_ = d; }

  void switchTabByIndex(std::int32_t tabType);
  void selectChannelAtIndex(std::int32_t index);
  void reloadChannelList();
  void reloadChannelListIfLacking();
  void zoomOut();

  const std::shared_ptr<NRChannelPanelInternalView>& internalView() const { return internalView_; }
  const std::shared_ptr<NRChannelPanelBottomView>& bottomView() const { return bottomView_; }

  // ---- Internal view ----
  void channelDidSelect(std::int32_t tabType, std::int32_t channelId) override;
  void zoomOutFrame(std::int32_t arrowY) override;
  void zoomInFrame(std::int32_t arrowY) override;
  void zoomOutChannelPanel() override;
  void zoomInChannelPanel() override;
  void loadChannelsFromNetworkFinish() override;
  // ---- Bar ----
  void arrowDirectionDidChange(bool isArrowUp) override;

 private:
  void reframe(std::int32_t arrowY);
  std::shared_ptr<NRChannelPanelInternalView> internalView_;
  std::shared_ptr<NRChannelPanelBottomView> bottomView_;
  std::shared_ptr<pf::ui::SwipeGestureRecognizer> zoomInGesture_;
  std::shared_ptr<pf::ui::SwipeGestureRecognizer> zoomOutGesture_;
  bool isFirstShowPanel_ = true;
  std::weak_ptr<NRBroadcastHallHeadViewDelegate> delegate_;
};
