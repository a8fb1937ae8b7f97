/*
 * Table row for guest timeline messages: it has a shared helper build the content view and
 * forwards highlight changes and taps on the repeated message.
 */
#include "timeline_ui/GuestTimelineCell.h"

#include "RefTapCellBuild.h"
#include "timeline_ui/GuestTimelineCellContentView.h"

GuestTimelineCell::~GuestTimelineCell() = default;

void GuestTimelineCell::buildSubView() {
  auto self = std::static_pointer_cast<GuestTimelineCell>(shared_from_this());
  auto content = timeline_cells::buildRefTapContent<GuestTimelineCellContentView>(*this, contentView_, self, *this);
  setMessageContentView(content);
  setBgView();
}

std::shared_ptr<GuestTimelineCellContentView> GuestTimelineCell::content() const {
  // The cast is unchecked, so contentView_ must be a GuestTimelineCellContentView or null.
  return std::static_pointer_cast<GuestTimelineCellContentView>(contentView_);
}

void GuestTimelineCell::setRefMsgBgViewWithStatus(bool selected) {
  if (auto view = content()) view->setRefMsgBgViewWithStatus(selected);
}

void GuestTimelineCell::refMsgButtonClicked(const std::shared_ptr<pf::ui::View>&) {
  timeline_cells::refMsgClicked(*this, content().get());
}
