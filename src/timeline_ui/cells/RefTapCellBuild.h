#pragma once
// The build shared by the three rows whose referenced message is tappable:
// a new content view of the row's kind with the click delegate, the row as
// the referenced-message tap receiver, built from the row's layout and put
// into `parent`.

#include <memory>

#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/GuestTimelineCellContentView.h"
#include "timeline_ui/MsgBodyViewProtocol.h"

namespace timeline_cells {

template <class Content>
std::shared_ptr<Content> buildRefTapContent(BaseTimelineCell& cell, const std::shared_ptr<BaseCellContentView>& previous,
                                            const std::shared_ptr<MsgBodyViewProtocol>& refDelegate,
                                            pf::ui::View& parent) {
  if (previous) previous->removeFromSuperview();
  auto content = std::make_shared<Content>();
  content->setDelegate(cell.delegate());
  content->setRefMsgBtnDelegate(refDelegate);
  content->setIsNeedRefMsgClickBtn(true);
  content->initWithLayout(cell.contentLayout());
  parent.addSubview(content);
  return content;
}

// The referenced-message tap of such a row.
void refMsgClicked(BaseTimelineCell& cell, const GuestTimelineCellContentView* content);

}  // namespace timeline_cells
