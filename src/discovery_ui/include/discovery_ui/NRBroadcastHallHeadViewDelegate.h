#pragma once
// What the channel panel tells the hall page: its new height, and the tab
// type (and, for a server channel, the channel id; else -1) of a chosen
// channel. Both optional.

#include <cstdint>

class NRChannelPanel;

class NRBroadcastHallHeadViewDelegate {
 public:
  virtual ~NRBroadcastHallHeadViewDelegate();
  virtual void channelPanelHeightDidChange(NRChannelPanel& panel, std::int32_t newHeight) {}
  virtual void BHallHeadButtonDidClick(std::int32_t tabType, std::int32_t channelId) {}
};
