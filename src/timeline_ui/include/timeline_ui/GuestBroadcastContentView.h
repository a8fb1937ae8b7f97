#pragma once
// The content of a profile's broadcast row: no face and no badge, the name
// with its kind icon, and a separator across the whole row.

#include "timeline_ui/GuestTimelineCellContentView.h"

class GuestBroadcastContentView : public GuestTimelineCellContentView {
 public:
  using GuestTimelineCellContentView::GuestTimelineCellContentView;
  ~GuestBroadcastContentView() override;
  void setViewFrame() override;
  void setNickNameFrame() override;

 protected:
  double separatorInset() const override { return 0; }
};
