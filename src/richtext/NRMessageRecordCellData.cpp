/*
 * Stacks a header strip, the message content and a bottom strip for one record, 5 points apart,
 * and derives the total size from the lowest strip. The content object does its own measuring;
 * this code feeds it fonts and flags, then reads its size back. A full layout has to come before
 * the thumbnail toggle, which reuses the stored width and header.
 */
#include "UnitLayoutMetrics.h"
#include "richtext/NRMessageRecordLayout.h"

using pf::gfx::Rect;
using richtext::truncPoints;

NRMessageRecordCellData::NRMessageRecordCellData(std::shared_ptr<NRDataMsgRecord> record)
    : record_(std::move(record)), contentData_(NRMessageRecordContentData::initWithMsgRecord(record_)) {}

std::shared_ptr<NRMessageRecordCellData> NRMessageRecordCellData::initWithMsgRecord(
    std::shared_ptr<NRDataMsgRecord> record) {
  return std::make_shared<NRMessageRecordCellData>(std::move(record));
}

NRMessageRecordCellData::~NRMessageRecordCellData() = default;

void NRMessageRecordCellData::layoutWithViewWidth(std::int32_t width, float msgFontSize, float refMsgFontSize,
                                                  bool showLargerImage) {
  viewWidth_ = width;
  nickNameFontSize_ = msgFontSize;
  headViewRect_ = Rect(0, 0, width, truncPoints(richtext::systemLineHeight(nickNameFontSize_)));
  // Font sizes go in before the layout call, since the text is broken into lines with the sizes
  // set at that moment.
  contentData_->setMsgFontSize(msgFontSize);
  contentData_->setRefMsgFontSize(refMsgFontSize);
  contentData_->setIsShowGpsInfo(showGps_);
  contentData_->layoutWithViewWidth(width, showLargerImage);
  placeContentAndBottom();
}

void NRMessageRecordCellData::setIsShowImageAndVideo(bool show) {
  showImageAndVideo_ = show;
  contentData_->setIsShowImageAndVideo(show);
  placeContentAndBottom();
}

void NRMessageRecordCellData::placeContentAndBottom() {
  const pf::gfx::Size content = contentData_->viewSize();
  contentViewRect_ = Rect(headViewRect_.minX(), headViewRect_.maxY() + 5, content.width, content.height);
  buttomViewRect_ = Rect(contentViewRect_.minX(), contentViewRect_.maxY() + 5, viewWidth_,
                         richtext::smallLineHeight());
  viewSize_ = {double(viewWidth_), truncPoints(buttomViewRect_.maxY())};
}
