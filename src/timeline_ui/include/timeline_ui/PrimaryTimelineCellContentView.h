#pragma once
// The content of a home-style timeline row: as the guest row, with the name
// chosen by the list's message type (a private "sent to" line for type 4).

#include "timeline_ui/GuestTimelineCellContentView.h"

class PrimaryTimelineCellContentView : public GuestTimelineCellContentView {
 public:
  using GuestTimelineCellContentView::GuestTimelineCellContentView;
  ~PrimaryTimelineCellContentView() override;
  void setNickNameFrame() override;
};
