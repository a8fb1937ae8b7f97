#pragma once
// A message row with a GuestTimelineCellContentView (rows of the topic page and of a micro-group's broadcast list), placed directly into the cell. Its
// referenced-message area asks the page to select or deselect it; the page
// marks the row (setRefMsgBgViewWithStatus). Main thread only.

#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/MsgBodyViewProtocol.h"

class GuestTimelineCellContentView;

class GuestTimelineCell : public BaseTimelineCell, public MsgBodyViewProtocol {
 public:
  using BaseTimelineCell::BaseTimelineCell;
  ~GuestTimelineCell() override;

  void buildSubView() override;
  void setRefMsgBgViewWithStatus(bool selected) override;
  void refMsgButtonClicked(const std::shared_ptr<pf::ui::View>& sender) override;

  std::shared_ptr<GuestTimelineCellContentView> content() const;
};
