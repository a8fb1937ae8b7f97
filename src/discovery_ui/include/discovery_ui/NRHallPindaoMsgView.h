#pragma once
// The hall's tab of one server-defined channel (tab type 7): the channel's
// messages from the channel-message list of content type 0, paged 30 at a
// time. Only one such tab exists at a time. Main thread only.

#include "discovery_ui/NRHallListTab.h"
#include "logic/NRChannelMsgListManagerProtocol.h"

class NRHallPindaoMsgView : public NRHallListTab, public NRChannelMsgListManagerReportDelegate {
 public:
  static std::shared_ptr<NRHallPindaoMsgView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                            const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                            std::int32_t channelID);
  using NRHallListTab::NRHallListTab;
  ~NRHallPindaoMsgView() override;

  std::int32_t channelID() const;

  void ChannelMsgListManagerFailedToLoadList(std::int32_t channelId) override;
  void ChannelMsgListManagerDidLoadNextPage(std::int32_t count, bool hasMore, std::int32_t channelId) override;
  void ChannelMsgListManagerDidLoadFirstPage(std::int32_t count, bool hasMore, std::int32_t channelId) override;

 protected:
  bool takesMessageTaps() const override { return true; }
};
