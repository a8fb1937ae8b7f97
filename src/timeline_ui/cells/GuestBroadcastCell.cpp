/*
 * Table row for guest broadcasts: it has a shared helper build the content view and forwards
 * highlight changes and taps on the repeated message.
 */
#include "timeline_ui/GuestBroadcastCell.h"

#include "RefTapCellBuild.h"
#include "timeline_ui/GuestBroadcastContentView.h"

GuestBroadcastCell::~GuestBroadcastCell() = default;

void GuestBroadcastCell::buildSubView() {
  auto self = std::static_pointer_cast<GuestBroadcastCell>(shared_from_this());
  auto content = timeline_cells::buildRefTapContent<GuestBroadcastContentView>(*this, contentView_, self, *this);
  setMessageContentView(content);
  setBgView();
}

std::shared_ptr<GuestBroadcastContentView> GuestBroadcastCell::content() const {
  // The cast is unchecked, so contentView_ must be a GuestBroadcastContentView or null.
  return std::static_pointer_cast<GuestBroadcastContentView>(contentView_);
}

void GuestBroadcastCell::setRefMsgBgViewWithStatus(bool selected) {
  if (auto view = content()) view->setRefMsgBgViewWithStatus(selected);
}

void GuestBroadcastCell::refMsgButtonClicked(const std::shared_ptr<pf::ui::View>&) {
  timeline_cells::refMsgClicked(*this, content().get());
}
