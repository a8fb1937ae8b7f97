/*
 * Lays out one row of channel cells, passes taps on to a delegate and slides an indicator behind
 * the chosen cell. setArrChannelData builds the cells and has to come first, since it also creates
 * the indicator. A tap only reports the cell and row index; the highlight changes when
 * updateSelectIndicator is called with the old and new positions.
 */
#include "discovery_ui/NRHallChannelRowView.h"

#include "discovery_ui/NRChannelInfo.h"
#include "discovery_ui/NRHallCustomCell.h"
#include "discovery_ui/NRHallDefaultCell.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

NRHallChannelRowViewDelegate::~NRHallChannelRowViewDelegate() = default;

NRHallChannelRowView::NRHallChannelRowView(const Rect& frame, std::int32_t index)
    : pf::ui::View(frame), rowIndex_(index) {
  setBackgroundColor(pf::gfx::Color::clear());
}

NRHallChannelRowView::~NRHallChannelRowView() = default;

bool NRHallChannelRowView::showsIndicator() const {
  // The indicator exists from the first setArrChannelData on, but counts as shown only while it is
  // a subview of this row.
  return selectIndicator_ && selectIndicator_->superview().get() == this;
}

void NRHallChannelRowView::setArrChannelData(std::vector<std::shared_ptr<NRChannelInfo>> channels) {
  arrChannelData_ = std::move(channels);
  for (auto& cell : arrChannelCell_) cell->removeFromSuperview();
  arrChannelCell_.clear();
  if (!bkgImageView_) {
    bkgImageView_ = std::make_shared<pf::ui::ImageView>(Rect(9, 50, frame().size.width - 18, 40));
    bkgImageView_->setImage(pf::gfx::imageNamed(kBackgroundImage));
    addSubview(bkgImageView_);
    selectIndicator_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 0, 0));
    selectIndicator_->setImage(pf::gfx::imageNamed(kIndicatorImage));
  }
  // shared_from_this needs a shared_ptr to own the row already, so this method cannot be called
  // from the constructor.
  std::weak_ptr<NRHallChannelRowView> weak = std::static_pointer_cast<NRHallChannelRowView>(shared_from_this());
  for (std::size_t i = 0; i < arrChannelData_.size(); ++i) {
    const auto& info = arrChannelData_[i];
    // Places follow the cells made, not the entries read, so a skipped entry leaves no gap:
    // default, null, custom gives cells 0 and 1 at x 28 and 118.
    const Rect frame(28 + 90.0 * static_cast<double>(arrChannelCell_.size()), 0, 64, 90);
    std::shared_ptr<NRHallChannelCell> cell;
    if (info && info->type() == NRChannelInfo::kTypeDefault) {
      cell = NRHallDefaultCell::initWithFrame(frame);
    } else if (info && info->type() == NRChannelInfo::kTypeCustom) {
      cell = NRHallCustomCell::initWithFrame(frame);
    } else {
      continue;
    }
    cell->setIndexInRow(static_cast<std::int32_t>(arrChannelCell_.size()));
    cell->setChannelData(info);
    std::weak_ptr<NRHallChannelCell> weakCell = cell;
    // Both are captured weakly, so the stored action keeps neither row nor cell alive, and it does
    // nothing once either is gone.
    cell->setTarget(weak, [weak, weakCell](pf::ui::Control&, const pf::ui::Event*) {
      auto row = weak.lock();
      auto tapped = weakCell.lock();
      if (row && tapped) row->OnChannelDidSelect(*tapped);
    });
    addSubview(cell);
    arrChannelCell_.push_back(cell);
  }
}

void NRHallChannelRowView::OnChannelDidSelect(const NRHallChannelCell& cell) {
  if (auto d = delegate()) d->channelDidSelectWithIndex(cell.indexInRow(), rowIndex_);
}

// Takes the same path as a tap, so the delegate is told in the same way; an index outside the row
// is ignored.
void NRHallChannelRowView::selectChannelAtIndex(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= arrChannelCell_.size()) return;
  OnChannelDidSelect(*arrChannelCell_[static_cast<std::size_t>(index)]);
}

void NRHallChannelRowView::updateSelectIndicator(bool show, std::int32_t from, std::int32_t to, bool animated) {
  const auto count = static_cast<std::int32_t>(arrChannelCell_.size());
  if (!selectIndicator_) return;
  // Hiding uses only from, which is deselected if it names a cell; to and animated play no part.
  if (!show) {
    if (showsIndicator()) {
      selectIndicator_->removeFromSuperview();
      selectIndicator_->setFrame(Rect(0, 0, 0, 0));
    }
    if (from >= 0 && from < count) arrChannelCell_[static_cast<std::size_t>(from)]->setSelect(false);
    return;
  }
  if (from == to || to < 0 || to >= count) return;
  const auto& target = arrChannelCell_[static_cast<std::size_t>(to)];
  // With -1 there is no earlier cell to deselect or slide from, so the indicator is placed at
  // once. Index 1 puts it above the background, the first subview, and below the cells.
  if (from == -1) {
    selectIndicator_->setFrame(Rect(target->frame().origin.x, target->frame().origin.y, widthOfSelectIndicator_,
                                    heightOfSelectIndicator_));
    insertSubviewAt(selectIndicator_, 1);
    target->setSelect(true);
    return;
  }
  if (from < 0 || from >= count) return;
  target->setSelect(true);
  arrChannelCell_[static_cast<std::size_t>(from)]->setSelect(false);
  if (!showsIndicator()) insertSubviewAt(selectIndicator_, 1);
  // The indicator takes the target cell's origin but its own size: going from cell 0 to cell 2
  // moves x from 28 to 208.
  const Rect moved(target->frame().origin.x, target->frame().origin.y, widthOfSelectIndicator_,
                   heightOfSelectIndicator_);
  auto indicator = selectIndicator_;
  if (animated) {
    pf::ui::View::beginAnimations("SlideSelectIndicator");
    pf::ui::View::setAnimationDuration(kSlideDuration);
    indicator->setFrame(moved);
    pf::ui::View::commitAnimations();
  } else {
    indicator->setFrame(moved);
  }
}

void NRHallChannelRowView::randomChannelIcon() {
  for (auto& cell : arrChannelCell_) {
    if (std::dynamic_pointer_cast<NRHallCustomCell>(cell)) cell->randomIcon();
  }
}
