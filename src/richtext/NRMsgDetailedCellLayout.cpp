// The layout object, the message-detail layout with its footer, and the
// re-layouts for time texts and thumbnails.

#include "richtext/NRMsgDetailedCellLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "NRMsgDetailedCellLayoutParts.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/Format.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/TextLayouter.h"
#include "richtext/NRAttributedString.h"


namespace {

// The sample whose width caps the post origin: fifteen characters.
constexpr const char* kOriginSample = "十五个字符有多长啊亲爱的姑娘们";

Rect withSize(const Rect& r, Size s) { return Rect(r.origin, s); }

Rect movedDown(const Rect& r, double d) { return Rect(r.origin.x, r.origin.y + d, r.size.width, r.size.height); }

}  // namespace

NRMsgDetailedCellLayout::NRMsgDetailedCellLayout() = default;
NRMsgDetailedCellLayout::~NRMsgDetailedCellLayout() = default;

// A null record is replaced by an empty one, so the other methods can dereference dataMsgRecord_
// without a check. Nothing is measured here; the rectangles come from a later layout call.
std::shared_ptr<NRMsgDetailedCellLayout> NRMsgDetailedCellLayout::initWithMsgRecord(
    std::shared_ptr<NRDataMsgRecord> record, double width, int textType) {
  if (!record) record = std::make_shared<NRDataMsgRecord>();
  preProcessMsgRecord(record);
  auto layout = std::make_shared<NRMsgDetailedCellLayout>();
  layout->dataMsgRecord_ = std::move(record);
  layout->cellWidth_ = width;
  layout->textType_ = textType;
  return layout;
}

// Guarantees a non-null record like the other factory, but does not run preProcessMsgRecord and
// leaves the width to the layout call.
std::shared_ptr<NRMsgDetailedCellLayout> NRMsgDetailedCellLayout::initWithDataPrivateMsg(
    std::shared_ptr<NRDataPrivateMsgRecord> privateMsg, int textType) {
  auto layout = std::make_shared<NRMsgDetailedCellLayout>();
  if (privateMsg) layout->dataMsgRecord_ = privateMsg->messageRecord();
  if (!layout->dataMsgRecord_) layout->dataMsgRecord_ = std::make_shared<NRDataMsgRecord>();
  layout->dataPrivateMsg_ = std::move(privateMsg);
  layout->textType_ = textType;
  return layout;
}

// Clears the message's own image address, video and audio when it carries a referenced message.
// The caller's record itself is changed, not a copy, so other holders of it see the change too.
void NRMsgDetailedCellLayout::preProcessMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record) {
  if (!record || !record->refMsgRecord()) return;
  record->setImageUrl(std::nullopt);
  record->setVideo(nullptr);
  record->setAudio(nullptr);
}

// The layouter is built once and kept, so later changes to the record's elements do not reach it.
// False means the elements gave no text.
bool NRMsgDetailedCellLayout::makeLayouterIfNeeded() {
  if (layouter_) return true;
  auto text = NRTag::initWithElementArray(dataMsgRecord_->elementArray().get(), textType_);
  if (!text) return false;
  layouter_ = std::make_shared<pf::gfx::TextLayouter>(std::move(text));
  return true;
}

// ---- Text in one piece --------------------------------------------------------

void NRMsgDetailedCellLayout::layoutMsgContent(double width, Point at) {
  // Without text the rectangle keeps its position and width at zero height, so the parts placed
  // under its bottom edge still line up.
  if (!makeLayouterIfNeeded()) {
    msgContentRect_ = Rect(at.x, at.y, width, 0);
    return;
  }
  textColumnWidth_ = width;
  // The frame gets the exact measured size and the rectangle the rounded-up one, so the view is
  // not smaller than the text drawn in it.
  const Size exact = layouter_->suggestedFrameSize(width);
  msgContentLayoutFrame_ = layouter_->layoutFrame(Rect(Point{}, exact));
  msgContentRect_ = Rect(at, cell_layout::roundedUp(exact));
}

// ---- Detail body ----------------------------------------------------------------

void NRMsgDetailedCellLayout::layoutSubElementWithWidth(double width) {
  // The order of the calls below matters: each part is placed under the bottoms of the parts
  // before it, so moving one earlier would make it overlap what comes later.
  cellWidth_ = width;
  // Leaves a 15-point margin on both sides: a width of 320 gives a 290-point column starting at x
  // 15.
  const double content = width - 30;
  layoutMsgContent(content, {15, 10});
  const auto& r = *dataMsgRecord_;
  if (r.hasShareAlbum())
    layoutAlbum(content);
  else
    layoutImage(content);
  layoutVideo(content);
  if (!isInMicroGroup_) layoutAudio(content);
  // With a referenced message, map and address are taken from the nested layout instead.
  if (!r.refMsgRecord()) {
    layoutLbsMap(content);
    layoutLbsAddress(content);
  }
  // Both calls need the same point: the nested layout works from its own origin, and its parts and
  // background must be shifted by the same amount to stay together.
  const Point refAt{msgContentRect_.minX(), msgContentRect_.maxY() + 10};
  layoutRefMsgContent(content, refAt);
  layoutRefMsgBackgroundAtPosition(refAt);
  // This first pass gives the cell a bottom for the time line to hang from; the second one, after
  // time and origin are placed, extends the cell over them.
  setLayoutFrame();
  layoutDetailedPostTimeFrame();
  layoutPostOriginFrame();
  setLayoutFrame();
}

// The x position comes from the placeholder picture's width: a 290-point placeholder in a
// 320-point cell starts at 15. The 290-point square stands until relayoutWithImageThumbnail
// replaces it with the real size.
void NRMsgDetailedCellLayout::layoutImage(double) {
  if (!dataMsgRecord_->hasPicture()) return;
  const double w = bundleImageSize(kDetailDefaultImage).width;
  imageRect_ = Rect((cellWidth_ - w) / 2, msgContentRect_.maxY() + 10, 290, 290);
}

// Takes the place of layoutImage for a shared album. Rounding x up keeps it on a whole point: a
// 376-point cell gives 15.5, so 16.
void NRMsgDetailedCellLayout::layoutAlbum(double) {
  if (!dataMsgRecord_->hasPicture()) return;
  imageRect_ = Rect(std::ceil((cellWidth_ - 345) / 2), msgContentRect_.maxY() + 10, 345, 350);
}

// Hangs under the lower of picture and text. Without a picture, the text's bottom decides.
void NRMsgDetailedCellLayout::layoutVideo(double) {
  if (!dataMsgRecord_->hasVideo()) return;
  const double w = bundleImageSize(kDetailDefaultVideo).width;
  videoRect_ = Rect((cellWidth_ - w) / 2, maxYOf({imageRect_, msgContentRect_}) + 10, 290, 290);
}

// Spans the cell from edge to edge, without the 15-point margin the text has.
void NRMsgDetailedCellLayout::layoutAudio(double) {
  if (!dataMsgRecord_->hasAudio()) return;
  audioRect_ = Rect(0, maxYOf({imageRect_, msgContentRect_, videoRect_}) + 10, cellWidth_, 48);
}

void NRMsgDetailedCellLayout::layoutLbsMap(double contentWidth) {
  if (!dataMsgRecord_->getisSelfHaveGps()) return;
  mapRect_ = Rect(15, maxYOf({imageRect_, msgContentRect_, videoRect_, audioRect_}) + 15, contentWidth, 80);
}

// Reads mapRect_, so the map has to be placed first. The address starts 3 points after the icon,
// on the same top line.
void NRMsgDetailedCellLayout::layoutLbsAddress(double contentWidth) {
  if (!dataMsgRecord_->getisSelfHaveGps()) return;
  locationIconRect_ = Rect(Point{15, mapRect_.maxY() + 10}, bundleImageSize(kLocationIconImage));
  addressRect_ = Rect(locationIconRect_.maxX() + 3, locationIconRect_.minY(), contentWidth,
                      cell_layout::systemLineHeight(lbsAddressFontSize_));
}

// Lays the referenced message out as a detail cell of its own, then copies its rectangles shifted
// by `at`: nested text at (15, 10) with `at` (15, 80) lands at (30, 90). A reference inside the
// reference recurses the same way, so the chain has to end.
void NRMsgDetailedCellLayout::layoutRefMsgContent(double width, Point at) {
  const auto& ref = dataMsgRecord_->refMsgRecord();
  if (!ref) return;
  refLayout_ = initWithMsgRecord(ref, width, 4);
  // Set before the nested layout runs, because that run checks the flag to decide whether to place
  // audio.
  refLayout_->isInMicroGroup_ = isInMicroGroup_;
  refLayout_->layoutSubElementWithWidth(width);

  const NRMsgDetailedCellLayout& n = *refLayout_;
  auto moved = [&](const Rect& r) { return r.offsetBy(at.x, at.y); };
  refMsgContentRect_ = moved(n.msgContentRect_);
  refPostTimeRect_ = moved(n.postTimeRect_);
  refPostOriginRect_ = moved(n.postOriginRect_);
  // Every part is taken, empty ones too: a repost shows only the reposted
  // message's media.
  for (auto [mine, theirs] : {std::pair{&imageRect_, &n.imageRect_}, std::pair{&videoRect_, &n.videoRect_},
                              std::pair{&audioRect_, &n.audioRect_}, std::pair{&mapRect_, &n.mapRect_},
                              std::pair{&addressRect_, &n.addressRect_},
                              std::pair{&locationIconRect_, &n.locationIconRect_},
                              std::pair{&audioIconRect_, &n.audioIconRect_}})
    *mine = moved(*theirs);
}

// Uses the nested cell's final rectangle, so it has to follow layoutRefMsgContent. The extra 5
// points extend the background at the bottom only.
void NRMsgDetailedCellLayout::layoutRefMsgBackgroundAtPosition(Point at) {
  if (!refLayout_ || !dataMsgRecord_->refMsgRecord()) return;
  refMsgBgRect_ = refLayout_->cellRect_.offsetBy(at.x, at.y);
  refMsgBgRect_.size.height += 5;
}

// The cell ends 10 below its lowest part. The referenced text, time and origin are not listed
// because the background rectangle already encloses them.
void NRMsgDetailedCellLayout::setLayoutFrame() {
  const double h = maxYOf({msgContentRect_, imageRect_, videoRect_, audioRect_, mapRect_, locationIconRect_,
                           addressRect_, refMsgBgRect_, postTimeRect_, postOriginRect_});
  cellRect_ = Rect(0, 0, cellWidth_, h + 10);
}

// ---- Time, origin and footer ------------------------------------------------------

void NRMsgDetailedCellLayout::layoutPostTimeFrame() {
  // The time goes at the cell's bottom for a message with a reference, level with the face icon's
  // bottom when there is no account, and otherwise 10 below the lowest of text and media. An icon
  // ending at 50 with a time 14 high gives y 36. The text is stored on the record, where
  // relayoutMsgShowTime compares it later.
  auto& r = *dataMsgRecord_;
  r.setShowTime(NRUtils::buildMsgTime(r.time(), false));
  const Size s = measureOptional(r.showTime(), postTimeFontSize_);
  double y;
  if (r.refMsgRecord())
    y = cellRect_.maxY();
  else if (!r.account())
    y = faceIconRect_.maxY() - s.height;
  else
    y = maxYOf({videoRect_, imageRect_, audioRect_, msgContentRect_}) + 10;
  postTimeRect_ = Rect(Point{msgContentRect_.minX(), y}, s);
}

// Needs cellRect_ from setLayoutFrame; the 10 points added there become the gap above the time.
void NRMsgDetailedCellLayout::layoutDetailedPostTimeFrame() {
  auto& r = *dataMsgRecord_;
  r.setShowTimeforDetailContent(NRUtils::buildMsgTime(r.time(), true));
  postTimeRect_ =
      Rect(Point{msgContentRect_.minX(), cellRect_.maxY()}, measureOptional(r.showTimeforDetailContent(), postTimeFontSize_));
}

// Hangs from the right end of the time, so it has to run again whenever the time changes size. The
// sample caps the width: an origin measuring 220 against a sample of 180 gets 180.
void NRMsgDetailedCellLayout::layoutPostOriginFrame() {
  const Size origin = measureOptional(dataMsgRecord_->showSource(), postOriginFontSize_);
  const Size sample = cell_layout::measureSample(kOriginSample, postOriginFontSize_);
  postOriginRect_ = Rect(postTimeRect_.maxX() + 10, postTimeRect_.minY(), std::min(origin.width, sample.width),
                         std::min(origin.height, sample.height));
  // On the address's line the origin pushes the location mark to the right.
  if (postOriginRect_.minY() == addressRect_.minY() && postOriginRect_.maxX() > locationIconRect_.minX()) {
    // If the origin ends at 120 and the icon starts at 15, t is 115 and the icon moves to 130, 10
    // past the origin. The address shifts by the same 115 and loses as much width, so its right
    // edge stays put.
    const double t = postOriginRect_.maxX() - locationIconRect_.minX() + 10;
    locationIconRect_ = locationIconRect_.offsetBy(t, 0);
    addressRect_ = Rect(addressRect_.minX() + t, addressRect_.minY(), addressRect_.width() - t,
                        addressRect_.height());
  }
}

std::string NRMsgDetailedCellLayout::detailedRefTimesText() const {
  return pf::core::format("%@(%d)", cell_layout::localized(kCommentCountKey), dataMsgRecord_->forwardTimes());
}

// Works from right to left on the time's line. In a 320-point cell with a 20-point button and
// 60-point text, the button starts at 285 and the text at 215.
void NRMsgDetailedCellLayout::layoutDetailedRefTimesFrame() {
  const Size button = bundleImageSize(kRefreshButtonImage);
  refreshButtonRect_ = Rect(Point{cellWidth_ - 15 - button.width, postTimeRect_.minY()}, button);
  const Size text = measure(detailedRefTimesText(), refTimesFontSize_);
  refTimesRect_ = Rect(Point{refreshButtonRect_.minX() - 10 - text.width, postTimeRect_.minY()}, text);
}

void NRMsgDetailedCellLayout::setLayoutFrameWithFooter() {
  // Can only make the cell taller; a footer ending above the present bottom leaves the height as
  // it is.
  cellRect_ = Rect(0, 0, cellWidth_, std::max(cellRect_.maxY(), refTimesRect_.maxY()));
}

// The footer sits on the time's line, so the body is laid out first, and the frame is extended
// only once the footer has its rectangle.
void NRMsgDetailedCellLayout::layoutMsgAndFooterWithWidth(double width) {
  cellWidth_ = width;
  layoutSubElementWithWidth(width);
  layoutDetailedRefTimesFrame();
  setLayoutFrameWithFooter();
}

// ---- Re-layouts ----------------------------------------------------------------------

void NRMsgDetailedCellLayout::relayoutMsgShowTime() {
  auto& r = *dataMsgRecord_;
  std::string text = NRUtils::buildMsgTime(r.time(), false);
  // Unchanged text returns before measuring, and an unchanged size returns before the origin is
  // placed again. The record keeps the new text even when its size is the same.
  if (r.showTime() == text) return;
  r.setShowTime(text);
  const Size s = measure(text, postTimeFontSize_);
  if (s == postTimeRect_.size) return;
  postTimeRect_ = withSize(postTimeRect_, s);
  layoutPostOriginFrame();
}

void NRMsgDetailedCellLayout::relayoutMsgShowTimeForDetailedContent() {
  auto& r = *dataMsgRecord_;
  std::string text = NRUtils::buildMsgTime(r.time(), true);
  // Nested conditions instead of an early return, because the referenced message's time below has
  // to be checked even if this text is unchanged.
  if (r.showTimeforDetailContent() != text) {
    r.setShowTimeforDetailContent(text);
    const Size s = measure(text, postTimeFontSize_);
    if (s != postTimeRect_.size) {
      postTimeRect_ = withSize(postTimeRect_, s);
      layoutPostOriginFrame();
    }
  }
  const auto& ref = r.refMsgRecord();
  if (!ref) return;
  std::string refText = NRUtils::buildMsgTime(ref->time(), true);
  if (ref->showTimeforDetailContent() == refText) return;
  ref->setShowTimeforDetailContent(refText);
  // Taken before the resize, since the referenced origin is shifted by the change of this edge: a
  // time growing from 60 to 72 points moves it 12 to the right.
  const double oldRight = refPostTimeRect_.maxX();
  refPostTimeRect_ = withSize(refPostTimeRect_, measure(refText, postTimeFontSize_));
  refPostOriginRect_ = refPostOriginRect_.offsetBy(refPostTimeRect_.maxX() - oldRight, 0);
}

// Keeps the right edge fixed so the gap to the refresh button holds: with the edge at 275, growing
// from 60 to 70 points moves the start from 215 to 205.
void NRMsgDetailedCellLayout::relayoutDetailedMsgRefCountFrame() {
  const Size s = measure(detailedRefTimesText(), refTimesFontSize_);
  refTimesRect_ = Rect(Point{refTimesRect_.maxX() - s.width, refTimesRect_.minY()}, s);
}

// Shifts what lies below a resized thumbnail; a negative d moves it up. The video moves only when
// the picture changed, and the picture above a resized video stays. Growing the cell and the
// background is left to the callers.
void NRMsgDetailedCellLayout::moveBelowThumbnail(double d, bool isVideo) {
  if (!isVideo) videoRect_ = movedDown(videoRect_, d);
  for (Rect* r : {&audioRect_, &audioIconRect_, &mapRect_, &addressRect_, &locationIconRect_, &postTimeRect_,
                  &postOriginRect_, &refPostTimeRect_, &refPostOriginRect_, &refTimesRect_, &refreshButtonRect_})
    *r = movedDown(*r, d);
}

namespace {

// A thumbnail no wider than allowed, height rounded up.
Size cappedThumbnail(Size t, double allowed) {
  // Scales the height before overwriting the width it depends on: 400 by 301 with 290 allowed
  // gives 290 by 219, from 218.225. Testing for a positive width keeps the division away from
  // zero.
  if (t.width > allowed && t.width > 0) {
    t.height = std::ceil(t.height * allowed / t.width);
    t.width = allowed;
  }
  return t;
}

}  // namespace

// The width of the text a thumbnail sits under (the reposted message's when
// that has text): the column the text was laid out in, not only what the
// lines of a short text take.
double NRMsgDetailedCellLayout::thumbnailWidthAllowed() const {
  const bool underRef = !refMsgContentRect_.isEmpty();
  const double lines = underRef ? refMsgContentRect_.width() : msgContentRect_.width();
  const NRMsgDetailedCellLayout* text = underRef ? refLayout_.get() : this;
  return text ? std::max(lines, text->textColumnWidth_) : lines;
}

void NRMsgDetailedCellLayout::relayoutWithImageThumbnail(Size thumbnail) {
  // Compares the size as passed in, before capping, so repeating the same thumbnail ends here.
  if (imageThumbnail_ && *imageThumbnail_ == thumbnail) return;
  imageThumbnail_ = thumbnail;
  const Size t = cappedThumbnail(thumbnail, thumbnailWidthAllowed());
  // The room the picture takes now: its rectangle, or the 44-point slot an
  // earlier low thumbnail was centred in.
  const Rect slot(imageRect_.minX(), imageRect_.minY() - imageCentreShift_, imageRect_.width(),
                  imageRect_.height() + imageSlotPadding_);
  // The change in room, negative when the picture is lower than its slot: 200 high in a 290 slot
  // gives -90, and the parts below move up by 90.
  double d = std::ceil(t.height - slot.height());
  imageRect_ = withSize(slot, t);
  imageCentreShift_ = 0;
  imageSlotPadding_ = 0;
  // A picture 30 high in a 290 slot starts with d = -260; the padding of 14 makes it -246, which
  // leaves exactly 44. The picture itself moves down 7. Shift and padding are kept so that the
  // next call can rebuild this slot.
  if (t.height < 44) {
    // A low picture is centred in a 44-point slot.
    imageCentreShift_ = std::ceil((44 - t.height) / 2);
    imageSlotPadding_ = 44 - t.height;
    imageRect_ = movedDown(imageRect_, imageCentreShift_);
    d += imageSlotPadding_;
  }
  cellRect_.size.height += d;
  // The background grows only when the picture belongs to the referenced message, whose media it
  // encloses.
  if (dataMsgRecord_->hasRefPicture()) refMsgBgRect_.size.height += d;
  moveBelowThumbnail(d, false);
}

// Unlike pictures, low video thumbnails get no 44-point slot. The difference is taken from the
// current rectangle, so passing the same size again gives d = 0 and moves nothing.
void NRMsgDetailedCellLayout::relayoutWithVideoThumbnail(Size thumbnail) {
  const Size t = cappedThumbnail(thumbnail, thumbnailWidthAllowed());
  const double d = std::ceil(t.height - videoRect_.height());
  videoRect_ = withSize(videoRect_, t);
  cellRect_.size.height += d;
  if (dataMsgRecord_->hasRefVideo()) refMsgBgRect_.size.height += d;
  moveBelowThumbnail(d, true);
}
