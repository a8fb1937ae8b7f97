#pragma once
// One entry of the comment list beside the original picture; never
// highlighted or selected.

#include "timeline_ui/BaseTimelineCell.h"

class NRRawImageCommentCell : public BaseTimelineCell {
 public:
  using BaseTimelineCell::BaseTimelineCell;
  void buildSubView() override;
  void setBgView() override;
  void setSelected(bool, bool = false) override {}
};
