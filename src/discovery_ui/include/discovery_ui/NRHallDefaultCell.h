#pragma once
// The channel button of a channel the client defines.

#include "discovery_ui/NRHallChannelCell.h"

class NRHallDefaultCell : public NRHallChannelCell {
 public:
  static std::shared_ptr<NRHallDefaultCell> initWithFrame(const pf::gfx::Rect& frame);
  using NRHallChannelCell::NRHallChannelCell;
  // Takes a client-defined channel (or none); a server channel is ignored.
  void setChannelData(const std::shared_ptr<NRChannelInfo>& info) override;
};
