/*
 * Turns a tap on a row's referenced message into a toggle, with the content view's current state
 * deciding which callback the delegate gets.
 */
#include "RefTapCellBuild.h"

#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"

namespace timeline_cells {

void refMsgClicked(BaseTimelineCell& cell, const GuestTimelineCellContentView* content) {
  auto delegate = cell.delegate();
  if (!delegate || !content || !cell.contentLayout()) return;
  auto record = cell.contentLayout()->dataMsgRecord();
  auto self = std::static_pointer_cast<pf::ui::TableViewCell>(cell.shared_from_this());
  // Both callbacks are optional, so each is called only if the delegate answers for it.
  if (content->refMsgIsSelected()) {
    if (delegate->answers(NRMsgItemViewProtocol::kRefItemDeSelected)) delegate->refItemDeSelected(record, self);
  } else if (delegate->answers(NRMsgItemViewProtocol::kRefItemSelected)) {
    delegate->refItemSelected(record, self);
  }
}

}  // namespace timeline_cells
