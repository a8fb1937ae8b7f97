/*
 * Places a message cell in its row, beside an optional 30-point face picture, and works out the
 * row's size. A full layout builds a fresh cell data object; the thumbnail toggle keeps the
 * existing one, does nothing before the first layout, and repeats only the placement.
 */
#include "richtext/NRMessageRecordLayout.h"

#include <algorithm>

using pf::gfx::Rect;

NRMessageRecordLayout::NRMessageRecordLayout(std::shared_ptr<NRDataMsgRecord> record, bool isShowFace)
    : record_(std::move(record)), showFace_(isShowFace) {}

std::shared_ptr<NRMessageRecordLayout> NRMessageRecordLayout::initWidthMsgRecord(
    std::shared_ptr<NRDataMsgRecord> record, bool isShowFace) {
  return std::make_shared<NRMessageRecordLayout>(std::move(record), isShowFace);
}

NRMessageRecordLayout::~NRMessageRecordLayout() = default;

void NRMessageRecordLayout::layoutWithViewWidth(std::int32_t width, float msgFontSize, float refMsgFontSize,
                                                bool showLargerImage) {
  viewWidth_ = width;
  // Either way the cell ends 10 short of the right edge: it starts at 5 without a face and at 40
  // with one.
  std::int32_t bodyWidth = width - 15;
  faceRect_ = Rect();
  if (showFace_) {
    faceRect_ = Rect(5, 8, 30, 30);
    bodyWidth = width - 50;
  }
  cellData_ = NRMessageRecordCellData::initWithMsgRecord(record_);
  cellData_->setIsShowGpsInfo(showGps_);
  cellData_->layoutWithViewWidth(bodyWidth, msgFontSize, refMsgFontSize, showLargerImage);
  placeCell();
}

void NRMessageRecordLayout::setThumbnailIsShow(bool show) {
  if (!cellData_) return;
  cellData_->setIsShowImageAndVideo(show);
  placeCell();
}

void NRMessageRecordLayout::placeCell() {
  const pf::gfx::Size cell = cellData_->viewSize();
  cellRect_ = showFace_ ? Rect(faceRect_.maxX() + 5, faceRect_.minY(), cell.width, cell.height)
                        : Rect(5, 8, cell.width, cell.height);
  // A face ends at y 38, so a row showing one is at least 46 high however short the cell is.
  viewSize_ = {double(viewWidth_), std::max(faceRect_.maxY(), cellRect_.maxY()) + 8};
}
