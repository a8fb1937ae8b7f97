#pragma once
// The rows of the channel panel and its channel data: seven channels the
// client defines, then up to eight that the server defines (the channel list
// of content type 0 through the logic facade), in three rows of five. It
// keeps the selected channel (row and position), expands to every row or
// collapses to the selected row's (0.3 s) and reports the new bottom edge.
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "discovery_ui/NRHallChannelRowView.h"
#include "logic/NRChannelListManagerProtocol.h"
#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
}
class NRChannelInfo;

class NRChannelPanelInternalViewDelegate {
 public:
  virtual ~NRChannelPanelInternalViewDelegate();
  // A channel was chosen: its hall tab type and, for a server channel, its id (else -1).
  virtual void channelDidSelect(std::int32_t tabType, std::int32_t channelId) = 0;
  virtual void zoomOutFrame(std::int32_t arrowY) = 0;
  virtual void zoomInFrame(std::int32_t arrowY) = 0;
  virtual void zoomOutChannelPanel() {}
  virtual void zoomInChannelPanel() {}
  virtual void loadChannelsFromNetworkFinish() {}
};

class NRChannelPanelInternalView : public pf::ui::View,
                                   public NRChannelListManagerReportDelegate,
                                   public NRHallChannelRowViewDelegate {
 public:
  static constexpr std::uint8_t kContentType = 0;
  static constexpr std::size_t kDefaultChannels = 7;
  static constexpr std::size_t kMaxServerChannels = 8;
  static constexpr double kZoomDuration = 0.3;
  static constexpr const char* kHeaderImage = "t_pelto_guangchang_mid_top.png";

  static std::shared_ptr<NRChannelPanelInternalView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRChannelPanelInternalView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRChannelPanelInternalView() override;

  std::shared_ptr<NRChannelPanelInternalViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRChannelPanelInternalViewDelegate>& d) { delegate_ = d; }

  const std::vector<std::shared_ptr<NRChannelInfo>>& channels() const { return arrAllChannelData_; }
  const std::array<std::shared_ptr<NRHallChannelRowView>, 3>& channelRows() const { return channelRows_; }
  std::int32_t selectRowIndex() const { return selectRowIndex_; }
  std::int32_t selectChannelIndex() const { return selectChannelIndex_; }
  bool isNeedsRefreshChannelList() const { return isNeedsRefreshChannelList_; }

  void reloadChannelList();
  // Asks for the server's channels again when they have not come (their
  // load failed) and no load runs: the hall's refresh, a pull or a turn.
  void reloadChannelListIfLacking();
  bool isLoadingChannelList() const { return isLoadingChannelList_; }
  // Selects the channel at a list position (0 to 14).
  void selectChannelAtIndex(std::int32_t index);
  void zoomInFrameWithAnimation(bool animated);
  void zoomOutFrameWithAnimation(bool animated);

  // ---- Channel list ----
  void ChannelListManagerLocalDataDidLoaded(std::int32_t count) override;
  void ChannelListManagerFailedToLoadList() override;
  void ChannelListManagerDidLoadFirstPage(std::int32_t count) override;
  void ChannelListManagerDidGetTotalList(std::int32_t count) override;
  // ---- Rows ----
  void channelDidSelectWithIndex(std::int32_t index, std::int32_t row) override;

 private:
  void buildDefaultChannels();
  void showChannelList();
  void setSelectedChannel();
  void randomShowChannelIcon();

  std::vector<std::shared_ptr<NRChannelInfo>> arrAllChannelData_;
  std::array<std::shared_ptr<NRHallChannelRowView>, 3> channelRows_;
  std::shared_ptr<pf::ui::ImageView> headerImageView_;
  std::int32_t selectRowIndex_ = 0;
  std::int32_t selectChannelIndex_ = 0;
  bool isNeedsRefreshChannelList_ = true;
  bool isLoadingChannelList_ = false;
  std::weak_ptr<NRChannelPanelInternalViewDelegate> delegate_;
};
