#pragma once
// A message row with a PrimaryTimelineCellContentView (rows of the home timeline and most message lists), placed into the table cell's content view. Its
// referenced-message area asks the page to select or deselect it; the page
// marks the row (setRefMsgBgViewWithStatus). Main thread only.

#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/MsgBodyViewProtocol.h"

class PrimaryTimelineCellContentView;

class PrimaryTimelineCell : public BaseTimelineCell, public MsgBodyViewProtocol {
 public:
  using BaseTimelineCell::BaseTimelineCell;
  ~PrimaryTimelineCell() override;

  void buildSubView() override;
  void setRefMsgBgViewWithStatus(bool selected) override;
  void refMsgButtonClicked(const std::shared_ptr<pf::ui::View>& sender) override;

  std::shared_ptr<PrimaryTimelineCellContentView> content() const;
};
