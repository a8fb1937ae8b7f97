/*
 * Lays out one message's text, thumbnails and location line, then the referenced message beneath
 * them, in coordinates local to the content view. Text is broken into unit tables during a full
 * layout; the two view passes only place rectangles, so toggling thumbnails reruns them without
 * breaking the text again. The pass for the message itself has to run first, because the
 * referenced block hangs from the bottom of its rectangle.
 */
#include <algorithm>
#include <string>

#include "UnitLayoutMetrics.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/gfx/Font.h"
#include "richtext/NRLayOut.h"
#include "richtext/NRMessageRecordLayout.h"
#include "richtext/NRUnitTable.h"

using pf::gfx::Rect;
using richtext::joinIfBothNonEmpty;
using richtext::truncPoints;

namespace {

constexpr double kThumbSide = 75;
constexpr double kGap = 5;
constexpr double kVideoGap = 10;
constexpr double kGpsIconSide = 12;

// Picture and video thumbnails of one message below its text rectangle.
// `largeSide` is the side of the picture in large-picture mode.
void placeThumbnails(const NRDataMsgRecord& record, const Rect& text, bool show, bool large, double largeSide,
                     Rect& image, Rect& video) {
  // Cleared up front so that a hidden or missing thumbnail keeps no rectangle from an earlier
  // pass.
  image = Rect();
  video = Rect();
  if (!show) return;
  const bool hasPicture = record.hasPicture();
  if (hasPicture) image = Rect(text.minX(), text.maxY() + kGap, kThumbSide, kThumbSide);
  if (record.hasVideo()) {
    // Next to a picture, the video starts at 75 + 10 = 85 for text at x 0; alone, it takes the
    // picture's spot.
    video = hasPicture ? Rect(image.maxX() + kVideoGap, image.minY(), kThumbSide, kThumbSide)
                       : Rect(text.minX(), text.maxY() + kGap, kThumbSide, kThumbSide);
  }
  // Large mode needs a picture and then drops the video rectangle; a message with only a video
  // keeps its 75-point thumbnail.
  if (large && hasPicture) {
    image = Rect(text.minX(), text.maxY() + kGap, largeSide, largeSide);
    video = Rect();
  }
}

}  // namespace

NRMessageRecordContentData::NRMessageRecordContentData(std::shared_ptr<NRDataMsgRecord> record)
    : record_(std::move(record)) {
  // Going through the setters fills the line heights together with the sizes.
  setMsgFontSize(16);
  setRefMsgFontSize(15);
}

std::shared_ptr<NRMessageRecordContentData> NRMessageRecordContentData::initWithMsgRecord(
    std::shared_ptr<NRDataMsgRecord> record) {
  return std::make_shared<NRMessageRecordContentData>(std::move(record));
}

NRMessageRecordContentData::~NRMessageRecordContentData() = default;

void NRMessageRecordContentData::setMsgFontSize(float size) {
  msgFontSize_ = size;
  msgLineHeight_ = richtext::systemLineHeight(size);
}

void NRMessageRecordContentData::setRefMsgFontSize(float size) {
  refMsgFontSize_ = size;
  refMsgLineHeight_ = richtext::systemLineHeight(size);
}

void NRMessageRecordContentData::layoutWithViewWidth(std::int32_t width, bool showLargerImage) {
  viewWidth_ = width;
  largeImage_ = showLargerImage;
  layoutUnitTableWithMsgWidth(width);
  layoutMsgView();
  layoutRefMsgView();
  // The bottom needs only the two message rectangles, because thumbnails and location lines have
  // already been joined into them.
  const double right = std::max({msgRect_.maxX(), refMsgRect_.maxX(), imageRect_.maxX(), videoRect_.maxX()});
  const double bottom = std::max(msgRect_.maxY(), refMsgRect_.maxY());
  viewSize_ = {truncPoints(right), truncPoints(bottom)};
}

void NRMessageRecordContentData::setIsShowImageAndVideo(bool show) {
  if (show == showImageAndVideo_) return;
  showImageAndVideo_ = show;
  layoutMsgView();
  layoutRefMsgView();
  viewSize_ = {double(viewWidth_), truncPoints(std::max(msgRect_.maxY(), refMsgRect_.maxY()))};
}

void NRMessageRecordContentData::layoutUnitTableWithMsgWidth(std::int32_t width) {
  // Dropped first, so a null record or one without elements ends with no table instead of the
  // previous one.
  unitTable_.reset();
  refUnitTable_.reset();
  if (!record_) return;
  if (record_->elementArray()) {
    std::string wallTopic;
    if (record_->wall()) wallTopic = record_->wall()->topicText().value_or(std::string());
    unitTable_ = NRLayOut::LayoutElementArray(record_->elementArray(), width,
                                              static_cast<std::int32_t>(msgLineHeight_),
                                              pf::gfx::Font::systemFont(msgFontSize_), wallTopic);
  }
  const auto& ref = record_->refMsgRecord();
  if (ref && ref->elementArray()) {
    // The referenced text is broken 10 narrower than the main text, which leaves 5 on either side
    // once its table is placed 5 in from the left.
    refUnitTable_ = NRLayOut::LayoutElementArray(ref->elementArray(), width - 10,
                                                 static_cast<std::int32_t>(refMsgLineHeight_),
                                                 pf::gfx::Font::systemFont(refMsgFontSize_));
  }
}

void NRMessageRecordContentData::layoutMsgView() {
  const double w = viewWidth_;
  unitTableRect_ = Rect();
  if (unitTable_) {
    const pf::gfx::Size size = unitTable_->getSize();
    unitTableRect_ = Rect(0, 0, size.width, size.height);
  }
  // A missing or empty table becomes a strip one point high, so thumbnails and the location line
  // still have something to hang from.
  if (unitTableRect_.isEmpty()) unitTableRect_ = Rect(0, 0, w, 1);

  if (record_) {
    placeThumbnails(*record_, unitTableRect_, showImageAndVideo_, largeImage_, w, imageRect_, videoRect_);
  } else {
    imageRect_ = videoRect_ = Rect();
  }
  msgRect_ = joinIfBothNonEmpty(joinIfBothNonEmpty(unitTableRect_, imageRect_), videoRect_);

  gpsIconRect_ = gpsLabelRect_ = Rect();
  // A message with a reference gets no location line of its own here; the referenced block adds
  // one from its own record.
  if (record_ && record_->getisSelfHaveGps() && showGps_ && !record_->refMsgRecord()) {
    const double l12 = richtext::smallLineHeight();
    const double top = msgRect_.maxY() + kGap;
    gpsIconRect_ = Rect(unitTableRect_.minX(), top + truncPoints((l12 - kGpsIconSide) / 2), kGpsIconSide,
                        kGpsIconSide);
    // The 17 is the 12-point icon plus the 5-point gap, so the label ends at w.
    gpsLabelRect_ = Rect(gpsIconRect_.maxX() + kGap, top, w - 17, l12);
    msgRect_ = msgRect_.unionWith(gpsLabelRect_);
  }
}

void NRMessageRecordContentData::layoutRefMsgView() {
  const double w = viewWidth_;
  refUnitTableRect_ = refImageRect_ = refVideoRect_ = refGpsIconRect_ = refGpsLabelRect_ = Rect();
  // The conditional yields a temporary pointer; binding it to a const reference keeps it alive to
  // the end of the function.
  const auto& ref = record_ ? record_->refMsgRecord() : nullptr;
  if (!refUnitTable_ || !ref) {
    // The zero-height rectangle sits at the message's bottom, so taking the larger of both bottoms
    // gives the message's own.
    refMsgRect_ = Rect(msgRect_.minX(), msgRect_.maxY(), msgRect_.width(), 0);
    return;
  }
  const pf::gfx::Size size = refUnitTable_->getSize();
  refUnitTableRect_ = Rect(msgRect_.minX() + 5, msgRect_.maxY() + 10, size.width,
                           size.height == 0 ? 1 : size.height);
  placeThumbnails(*ref, refUnitTableRect_, showImageAndVideo_, largeImage_, w - 10, refImageRect_,
                  refVideoRect_);
  Rect body = joinIfBothNonEmpty(refUnitTableRect_, refImageRect_);
  if (!refVideoRect_.isEmpty()) body = body.unionWith(refVideoRect_);
  if (ref->getisSelfHaveGps() && showGps_) {
    const double l12 = richtext::smallLineHeight();
    const double top = body.maxY() + kGap;
    refGpsIconRect_ = Rect(refUnitTableRect_.minX(), top + truncPoints((l12 - kGpsIconSide) / 2), kGpsIconSide,
                           kGpsIconSide);
    // With w = 300 the label runs from 5 + 12 + 5 = 22 to 295, keeping the 5-point inset on the
    // right.
    refGpsLabelRect_ = Rect(refGpsIconRect_.maxX() + kGap, top, w - 27, l12);
    body = body.unionWith(refGpsLabelRect_);
  }
  // The block starts 5 below the message and its body 10 below, so 10 extra points of height leave
  // 5 above the body and 5 under it.
  refMsgRect_ = Rect(msgRect_.minX(), msgRect_.maxY() + 5, w, body.height() + 10);
}
