#include "discovery_ui/NRSurroundUserCell.h"

#include <cmath>

#include "discovery_ui/NRSurroundUserViewForHall.h"
#include "discovery_ui/NRSurroundUserViewForMap.h"
#include "foundation/AccountRecords.h"

using pf::gfx::Rect;

std::shared_ptr<NRSurroundUserCell> NRSurroundUserCell::initWithFaceType(std::int32_t faceType, std::int32_t columns,
                                                                         std::int32_t style,
                                                                         const std::string& reuseIdentifier) {
  auto cell = std::make_shared<NRSurroundUserCell>(faceType, columns, style, reuseIdentifier);
  cell->build();
  return cell;
}

NRSurroundUserCell::NRSurroundUserCell(std::int32_t faceType, std::int32_t columns, std::int32_t style,
                                       const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Value1, reuseIdentifier),
      style_(style),
      columns_(columns < 0 ? 0 : columns),
      faceType_(faceType) {}

NRSurroundUserCell::~NRSurroundUserCell() = default;

void NRSurroundUserCell::build() {
  setBackgroundColor(pf::gfx::Color::clear());
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  tilesView_ = std::make_shared<pf::ui::View>(bounds());
  tilesView_->setBackgroundColor(pf::gfx::Color::clear());
  // Inside the table cell's own content view, which lies above the cell's other views.
  contentView()->addSubview(tilesView_);
  auto self = std::static_pointer_cast<NRSurroundUserCell>(shared_from_this());
  for (std::int32_t i = 0; i < columns_; ++i) {
    std::shared_ptr<NRBaseSurroundUserView> tile;
    if (style_ == 0) {
      tile = NRSurroundUserViewForHall::initWithFaceType(faceType_);
    } else {
      tile = NRSurroundUserViewForMap::initWithFaceType(faceType_);
    }
    tile->setSelectorDelegate(self);
    tilesView_->addSubview(tile);
    tiles_.push_back(tile);
  }
}

double NRSurroundUserCell::cellHeight(std::int32_t style, std::int32_t faceType) {
  if (style == 0) return NRSurroundUserViewForHall::measureHeight(faceType);
  if (style == 1) return NRSurroundUserViewForMap::measureHeight(faceType);
  return 0;
}

void NRSurroundUserCell::setSurroundingUserList(const std::vector<std::shared_ptr<NRDataSimpleAccount>>* list,
                                                std::int32_t rowIndex, const std::shared_ptr<NRDataGpsInfo>& gpsInfo) {
  if (!list) return;
  simpleAccountList_ = *list;
  hasList_ = true;
  gpsInfo_ = gpsInfo;
  rowIndex_ = rowIndex;
  auto self = std::static_pointer_cast<NRSurroundUserCell>(shared_from_this());
  std::size_t i = static_cast<std::size_t>(rowIndex) * static_cast<std::size_t>(columns_);
  const std::size_t end = i + static_cast<std::size_t>(columns_);
  for (auto& tile : tiles_) {
    if (i < simpleAccountList_.size() && i < end) {
      tile->setHidden(false);
      tile->setSelectorDelegate(self);
      tile->setDataSimpleAccount(simpleAccountList_[i], gpsInfo_);
      ++i;
    } else {
      tile->setHidden(true);
    }
  }
  setNeedsLayout();
}

void NRSurroundUserCell::layoutSubviews() {
  pf::ui::TableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const auto& in = contentEdgeInsets_;
  tilesView_->setFrame(Rect(in.left, in.top, b.size.width - in.left - in.right, b.size.height - in.top - in.bottom));
  if (!hasList_) return;
  const double w = style_ == 0 ? NRSurroundUserViewForHall::measureWidth(faceType_)
                               : NRSurroundUserViewForMap::measureWidth(faceType_);
  const std::size_t k = std::min(simpleAccountList_.size(), static_cast<std::size_t>(columns_));
  const double divisor = k > 1 ? static_cast<double>(k - 1) : 1;
  const double gap = (tilesView_->frame().size.width - w * static_cast<double>(k)) / divisor;
  double x = 0;
  for (std::size_t i = 0; i < tiles_.size() && i < simpleAccountList_.size(); ++i) {
    auto& tile = tiles_[i];
    const pf::gfx::Size size = tile->frame().size;
    tile->setFrame(Rect(x, 0, size.width, size.height));
    x = std::trunc(x + size.width + gap);
  }
}

void NRSurroundUserCell::loadFaceIcons() {
  for (auto& tile : tiles_) {
    if (!tile->isHidden()) tile->loadFaceIcon();
  }
}

void NRSurroundUserCell::setSelected(bool selected, bool animated) {
  pf::ui::TableViewCell::setSelected(selected, animated);
  if (!selected && allowSelection_) {
    for (auto& tile : tiles_) {
      tile->setPostTouchEventToSuperView(true);
      tile->setSelected(false, false);
    }
  }
}

void NRSurroundUserCell::changeSelectedUserView(NRBaseSurroundUserView& tile, bool notify) {
  for (auto& other : tiles_) {
    if (other.get() == &tile) continue;
    other->setSelected(false, false);
    other->setPostTouchEventToSuperView(false);
  }
  if (dynamic_cast<NRSurroundUserViewForHall*>(&tile)) tile.setControlState(NRBaseSurroundUserView::kSelected);
  tile.setSelected(true, notify);
  tile.setPostTouchEventToSuperView(true);
}

bool NRSurroundUserCell::setSelectedUserView(const std::optional<std::string>& accountId) {
  if (!accountId) return false;
  for (auto& tile : tiles_) {
    if (tile->isHidden() || !tile->dataSimpleAccount()) continue;
    if (tile->dataSimpleAccount()->accountId() == accountId) {
      changeSelectedUserView(*tile, false);
      return true;
    }
  }
  return false;
}

void NRSurroundUserCell::didSurroundingUserClicked(NRBaseSurroundUserView& tile) {
  auto d = selectorDelegate();
  if (d && d->answers(kClicked)) d->didSurroundingUserClicked(tile);
  if (!allowSelection_) return;
  if (isSelected()) {
    changeSelectedUserView(tile, true);
  } else {
    tile.setSelected(false, false);
    didSurroundingUserDeselected(tile);
    tile.setPostTouchEventToSuperView(true);
  }
}

void NRSurroundUserCell::didSurroundingUserSelected(NRBaseSurroundUserView& tile) {
  auto d = selectorDelegate();
  if (allowSelection_ && d && d->answers(kSelected)) d->didSurroundingUserSelected(tile);
}

void NRSurroundUserCell::didSurroundingUserDeselected(NRBaseSurroundUserView& tile) {
  auto d = selectorDelegate();
  if (allowSelection_ && d && d->answers(kDeselected)) d->didSurroundingUserDeselected(tile);
}

void NRSurroundUserCell::didSurroundingUserCancelClicked(NRBaseSurroundUserView& tile) {
  auto d = selectorDelegate();
  if (allowSelection_ && d && d->answers(kCancelClicked)) d->didSurroundingUserCancelClicked(tile);
}
