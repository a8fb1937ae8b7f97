#pragma once
// The channel button of a server-defined channel: a framed icon fetched from
// one of the channel's icon addresses (a random one on each new showing).

#include "discovery_ui/NRHallChannelCell.h"

class NRHallCustomCell : public NRHallChannelCell {
 public:
  static std::shared_ptr<NRHallCustomCell> initWithFrame(const pf::gfx::Rect& frame);
  using NRHallChannelCell::NRHallChannelCell;
  // Takes a server channel (or none, which disables the button); a
  // client-defined channel is ignored.
  void setChannelData(const std::shared_ptr<NRChannelInfo>& info) override;
  void adjustUIElement() override;
  void randomIcon() override;
};
