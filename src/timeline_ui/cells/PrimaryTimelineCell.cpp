/*
 * Builds a timeline row whose referenced message can be tapped. The cell passes itself to the
 * shared builder as tap receiver, and refMsgButtonClicked() hands the tap to the shared select or
 * deselect logic.
 */
#include "timeline_ui/PrimaryTimelineCell.h"

#include "RefTapCellBuild.h"
#include "timeline_ui/PrimaryTimelineCellContentView.h"

PrimaryTimelineCell::~PrimaryTimelineCell() = default;

void PrimaryTimelineCell::buildSubView() {
  auto self = std::static_pointer_cast<PrimaryTimelineCell>(shared_from_this());
  auto content = timeline_cells::buildRefTapContent<PrimaryTimelineCellContentView>(*this, contentView_, self, *contentView());
  setMessageContentView(content);
  setBgView();
}

std::shared_ptr<PrimaryTimelineCellContentView> PrimaryTimelineCell::content() const {
  // The unchecked cast relies on buildSubView() creating exactly this view class.
  return std::static_pointer_cast<PrimaryTimelineCellContentView>(contentView_);
}

void PrimaryTimelineCell::setRefMsgBgViewWithStatus(bool selected) {
  if (auto view = content()) view->setRefMsgBgViewWithStatus(selected);
}

void PrimaryTimelineCell::refMsgButtonClicked(const std::shared_ptr<pf::ui::View>&) {
  timeline_cells::refMsgClicked(*this, content().get());
}
