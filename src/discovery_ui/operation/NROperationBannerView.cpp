/*
 * Builds hidden cells for the banner records that have a picture address and reveals them one by
 * one as their pictures become ready. The cells_ list owns every cell built, while
 * arrayBannerCell_ holds those on show, in the order they became ready, and that order decides
 * their places. A click on a cell's button leads to the jump controller with the link of that
 * cell's record.
 */
#include "discovery_ui/NROperationBannerView.h"

#include "app_shell_ui/NRPushBannerInsideJumpViewController.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

std::shared_ptr<NROperationBannerView> NROperationBannerView::initWithFrame(const Rect& frame) {
  return std::make_shared<NROperationBannerView>(frame);
}

NROperationBannerView::~NROperationBannerView() {
  for (auto& cell : cells_) cell->setDelegate(nullptr);
}

// Slots run down a column in portrait and along a row in landscape. Index 2 gives y = 12 + 236 =
// 248 in portrait and x = 27 + 218 = 245 in landscape.
Rect NROperationBannerView::placeOf(std::size_t index, int orientation) {
  const double i = static_cast<double>(index);
  if (pf::ui::isPortrait(orientation))
    return Rect(63, 12 + 118 * i, NROperationBannerCell::kWidth, NROperationBannerCell::kHeight);
  return Rect(27 + 109 * i, 14, NROperationBannerCell::kWidth, NROperationBannerCell::kHeight);
}

void NROperationBannerView::setArrayBannerInfo(const std::vector<std::shared_ptr<NRDataBannerInfo>>& banners) {
  arrayBannerInfo_ = banners;
  updateAllBannerCells();
}

void NROperationBannerView::updateAllBannerCells() {
  for (auto& cell : cells_) {
    // Without this, an old cell that something still holds could report ready and take a slot
    // among the new ones.
    cell->setDelegate(nullptr);
    cell->removeFromSuperview();
  }
  cells_.clear();
  arrayBannerCell_.clear();
  auto self = std::static_pointer_cast<NROperationBannerView>(shared_from_this());
  // The limit counts records, not cells: a record skipped for want of a picture address still uses
  // up one of the kMaxBanners places.
  for (std::size_t i = 0; i < arrayBannerInfo_.size() && i < kMaxBanners; ++i) {
    const auto& info = arrayBannerInfo_[i];
    if (!info || !info->picUrl() || info->picUrl()->empty()) continue;
    auto cell = NROperationBannerCell::initWithFrame(Rect(0, 0, NROperationBannerCell::kWidth,
                                                          NROperationBannerCell::kHeight));
    cell->setHidden(true);
    cell->setDelegate(self);
    addSubview(cell);
    cells_.push_back(cell);
    cell->button()->addTarget(self, &NROperationBannerView::OnClickBannerCell, pf::ui::kControlEventTouchUpInside);
    // Last: a picture the image manager holds already shows the cell at once.
    cell->setBannerInfo(info);
  }
}

void NROperationBannerView::stateIsReadyOfBannerCell(NROperationBannerCell& cell) {
  auto shared = std::static_pointer_cast<NROperationBannerCell>(cell.shared_from_this());
  // A cell can report ready more than once, and a repeat must not give it a second slot.
  if (std::find(arrayBannerCell_.begin(), arrayBannerCell_.end(), shared) != arrayBannerCell_.end()) return;
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  // The count before the push is the next free slot, so the first cell to be ready gets index 0
  // whatever its place in the banner array.
  cell.setFrame(placeOf(arrayBannerCell_.size(), orientation));
  arrayBannerCell_.push_back(shared);
  cell.setHidden(false);
}

void NROperationBannerView::layoutAdjustOrientation(int orientation) {
  for (std::size_t i = 0; i < arrayBannerCell_.size(); ++i) arrayBannerCell_[i]->setFrame(placeOf(i, orientation));
}

void NROperationBannerView::OnClickBannerCell(pf::ui::Control& sender) {
  // Finds the cell as the direct parent of the button; putting another view between the two would
  // make clicks do nothing.
  auto cell = std::dynamic_pointer_cast<NROperationBannerCell>(sender.superview());
  if (!cell || !cell->bannerInfo()) return;
  const auto& info = cell->bannerInfo();
  NRPushBannerInsideJumpViewController::sharedInstance()->jumpToViewByLinkType(info->linkType(), info->linkUrl());
}
