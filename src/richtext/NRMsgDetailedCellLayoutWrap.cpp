// List cells: the header (face icon, nickname, repost count), the text that
// flows beside the thumbnails at the right edge and then below them at full
// width, the marks under the media, the nested reposted message and the cell
// height.

#include <algorithm>
#include <string>

#include "NRMsgDetailedCellLayoutParts.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/TextLayouter.h"
#include "richtext/NRMsgDetailedCellLayout.h"

using pf::gfx::TextLayouter;
using pf::gfx::TextRange;

namespace {

// The sample whose size caps the location text: twelve characters.
constexpr const char* kAddressSample = "十二个字符有多长啊亲爱的";

}  // namespace

// ---- Header ------------------------------------------------------------------------

void NRMsgDetailedCellLayout::layoutFaceIcon() { faceIconRect_ = Rect(15, 15, 50, 50); }

// This header has no face icon, so the nickname has a fixed position instead of one derived from
// faceIconRect_.
void NRMsgDetailedCellLayout::layoutGuestTimelineNickName() {
  const auto& account = dataMsgRecord_->account();
  nicknameRect_ = Rect(Point{15, 10}, cell_layout::nicknameSize(account ? account->nickName() : std::nullopt,
                                                                nicknameFontSize_));
}

void NRMsgDetailedCellLayout::layoutRefTimesFrameAsHeader() {
  const std::int32_t times = dataMsgRecord_->forwardTimes();
  // Without reposts nothing is measured and refTimesRect_ is left untouched.
  if (times < 1) return;
  const Size s = measure(std::to_string(times), refTimesFontSize_);
  refTimesRect_ = Rect(Point{cellWidth_ - 15 - s.width, nicknameRect_.minY()}, s);
}

void NRMsgDetailedCellLayout::setLayoutFrameWithHeader() {
  // The icon rect may have been copied from a reposted message, whose location line says nothing
  // about this cell's own, so the shortcut is taken just when there is no such message.
  if (!locationIconRect_.isEmpty() && !dataMsgRecord_->refMsgRecord()) {
    // The wrapped layout already holds the line of time and location.
    cellRect_ = Rect(0, 0, cellWidth_, cellRect_.maxY());
    return;
  }
  // The old cellRect_ is read before it is replaced, so the text block counts by its bottom edge.
  // The face icon keeps a short cell tall enough: an icon ending at 65 gives a height of at least
  // 75.
  cellRect_ = Rect(0, 0, cellWidth_,
                   maxYOf({cellRect_, postTimeRect_, postOriginRect_, refTimesRect_, faceIconRect_}) + 10);
}

// The nickname comes first because its bottom edge is the origin of the text. The header frame
// comes last because it takes the maximum over the rects set before it.
void NRMsgDetailedCellLayout::layoutGuestTimelineCellWithWidth(double width) {
  cellWidth_ = width;
  layoutGuestTimelineNickName();
  layoutTextWrapWithWidth(width, {0, nicknameRect_.maxY()});
  layoutPostTimeFrame();
  layoutPostOriginFrame();
  layoutRefTimesFrameAsHeader();
  setLayoutFrameWithHeader();
}

// ---- The two wraps ----------------------------------------------------------------------

void NRMsgDetailedCellLayout::plainWrap(double width, Point origin, bool withLocation, Point heightOrigin) {
  // The 15-point inset on both sides is applied here, so callers pass the outer width: 320 from x
  // 0 gives text and media the 290 points from x 15 to 305.
  const double w = width - 30;
  const Point at{origin.x + 15, origin.y + 10};
  layoutMsgContentWrap(w, at);
  layoutWrappedImage(w, at);
  layoutWrappedVideo(w, at);
  // Runs after the media since the marks go below them. With a reposted message the location rects
  // are left for the nested layout's values.
  if (withLocation && !dataMsgRecord_->refMsgRecord()) {
    layoutLocationAddress(w, at);
    layoutLocationIcon(w, at);
  }
  // Follows the location icon, because the audio icon is placed to the left of it when there is
  // one.
  if (!isInMicroGroup_) layoutAudioIcon(w, at);
  // The reposted message starts 10 points under the text, or right at the top when the text rect
  // is empty, so no gap is left for text that isn't there.
  const Point refAt =
      msgContentRect_.isEmpty() ? at : Point{msgContentRect_.minX(), msgContentRect_.maxY() + 10};
  layoutRefMsgContentWrap(w, refAt);
  // Needs the nested layout from the line above for its height, and the frame height below in turn
  // counts the background rect.
  layoutRefMsgBackgroundWrapAtPosition(refAt);
  setLayoutFrameWrapAtPosition(heightOrigin);
}

void NRMsgDetailedCellLayout::layoutTextWrapWithWidth(double width, Point origin) {
  plainWrap(width, origin, true, origin);
}

void NRMsgDetailedCellLayout::layoutHotSpotTextWithWidth(double width) {
  // The inset puts the text at 15,10 and the frame is measured from that same point. With content
  // ending at 120 the height is 120 + 10 - 10 = 120.
  plainWrap(width, {0, 0}, false, {15, 10});
}

// Unlike plainWrap it takes the text width as given and insets just the top, by 10. Nested reposts
// run through it as well, called from layoutPrimaryRefMsgContentWrap.
void NRMsgDetailedCellLayout::layoutPrimaryTextWrapWithWidth(double width, Point origin) {
  const Point at{origin.x, origin.y + 10};
  layoutMsgContentWrap(width, at);
  layoutWrappedImage(width, at);
  // The audio block and the video share the place at the right edge, so one of them is laid out.
  // When isShowAudioInfo_ is off, layoutAudioIcon can put a small mark below instead.
  if (dataMsgRecord_->hasAudio() && isShowAudioInfo_)
    layoutWrappedAudio(width, at);
  else
    layoutWrappedVideo(width, at);
  if (!dataMsgRecord_->refMsgRecord()) {
    layoutLocationAddress(width, at);
    layoutLocationIcon(width, at);
  }
  if (!isInMicroGroup_) layoutAudioIcon(width, at);
  const double refY = std::max(faceIconRect_.maxY(), msgContentRect_.maxY()) + 5;
  // The repost is set in 11 points from the text's left edge and 7 from its right: a text width of
  // 510 leaves 492. Without a reposted message both calls return at once.
  layoutPrimaryRefMsgContentWrap(width - 18, {msgContentRect_.minX() + 11, refY});
  layoutPrimaryRefMsgBackgroundWrapAtPosition({msgContentRect_.minX(), refY});
  setLayoutFrameWrapAtPosition(origin);
}

// ---- Wrapped text -------------------------------------------------------------------------

void NRMsgDetailedCellLayout::layoutMsgContentWrap(double width, Point at) {
  // Without text the rect keeps its position and width at zero height, so what is stacked below it
  // still has a starting point.
  if (!makeLayouterIfNeeded()) {
    msgContentRect_ = Rect(at.x, at.y, width, 0);
    return;
  }
  // The frames are laid out from 0,0, relative to the text rect rather than to the cell.
  layoutImageTextWrap(width, {0, 0});
  // Each part is rounded up on its own, as layoutImageTextWrap does when it places the wide part
  // below the compact one, so the rect covers both without cutting off the last line.
  const double compact = compactFrame_ ? cell_layout::roundedUp(compactFrame_->frame().size).height : 0;
  const double wide = wideFrame_ ? cell_layout::roundedUp(wideFrame_->frame().size).height : 0;
  msgContentRect_ = Rect(at.x, at.y, width, compact + wide);
}

// Splits the text into a compact frame beside the thumbnails and a wide frame under them. Both are
// reset first, so a null frame means that part has no text.
void NRMsgDetailedCellLayout::layoutImageTextWrap(double width, Point at) {
  compactFrame_.reset();
  wideFrame_.reset();
  if (!makeLayouterIfNeeded()) return;
  const auto& r = *dataMsgRecord_;
  const bool picture = r.hasPicture();
  const bool audioBlock = r.hasAudio() && isShowAudioInfo_;
  const bool video = r.hasVideo();

  // The width beside the thumbnails, and the height they take.
  double narrow = 0;
  bool hasCompact = true;
  // The audio block is tested before the video, the same precedence layoutWrappedImage uses, so
  // the width taken off here matches the media at the right edge. The further 5 points are the gap
  // to the text.
  if (picture && audioBlock)
    narrow = width - kThumbnailWidth - kAudioBlockWidth - 5;
  else if (picture && video)
    narrow = width - kThumbnailWidth - kThumbnailWidth - 5;
  else if (picture)
    narrow = width - kThumbnailWidth - 5;
  else if (audioBlock)
    narrow = width - kAudioBlockWidth - 5;
  else if (video)
    narrow = width - kThumbnailWidth - 5;
  else
    hasCompact = false;
  double thumbHeight = 5;
  if (picture && r.hasShareAlbum())
    thumbHeight = 122;
  else if (picture || video || audioBlock)
    thumbHeight = 96;

  const std::size_t length = layouter_->attributedString()->length();
  std::size_t compactEnd = 0;
  double compactHeight = 0;
  if (hasCompact) {
    const Size whole = layouter_->suggestedFrameSize(narrow);
    // One font size of overhang is allowed past the thumbnails: with a height of 96 and a 16-point
    // font, text below 112 points stays whole and needs no wide frame.
    if (whole.height < thumbHeight + msgFontSize_) {
      // All of the text sits beside the thumbnails.
      compactFrame_ = layouter_->layoutFrame(Rect(at, whole));
      return;
    }
    // What fits beside the thumbnails, asked at the width the whole text took.
    const TextRange fits = layouter_->fittingRange({whole.width, thumbHeight + msgFontSize_});
    // When nothing fits, compactEnd stays 0 and the whole text goes into the wide frame at the
    // top.
    if (fits.length > 0) {
      const Size part = layouter_->suggestedFrameSize(narrow, fits);
      compactFrame_ = layouter_->layoutFrame(Rect(at, part), fits);
      compactEnd = fits.end();
      compactHeight = cell_layout::roundedUp(part).height;
    }
  }
  // Avoids an empty wide frame when the compact part took the text to its end after all. Without
  // thumbnails the test doesn't apply and the whole text is laid out wide.
  if (compactEnd >= length && hasCompact) return;
  // With 200 units of which the first 80 fit, the rest is the range from 80 with length 120, so no
  // unit is drawn twice or lost.
  const TextRange rest{compactEnd, length - compactEnd};
  const Size restSize = layouter_->suggestedFrameSize(width, rest);
  wideFrame_ = layouter_->layoutFrame(Rect(Point{at.x, at.y + compactHeight}, restSize), rest);
}

// ---- Thumbnails --------------------------------------------------------------------------------

void NRMsgDetailedCellLayout::layoutWrappedVideo(double width, Point at) {
  if (!dataMsgRecord_->hasVideo()) return;
  videoRect_ = Rect(at.x + width - kThumbnailWidth, at.y, kThumbnailWidth, kPictureThumbnailHeight);
}

void NRMsgDetailedCellLayout::layoutWrappedImage(double width, Point at) {
  const auto& r = *dataMsgRecord_;
  if (!r.hasPicture()) return;
  const double right = at.x + width - kThumbnailWidth;
  if (r.hasShareAlbum()) {
    imageRect_ = Rect(right, at.y, kThumbnailWidth, kAlbumThumbnailHeight);
    return;
  }
  // A lone picture touches the right edge. Next to an audio block or a video it moves left by
  // exactly that neighbour's width, so the two stand side by side without overlapping.
  double x = right;
  if (r.isHaveAudio() && isShowAudioInfo_)
    x = right - kAudioBlockWidth;
  else if (r.hasVideo())
    x = right - kThumbnailWidth;
  imageRect_ = Rect(x, at.y, kThumbnailWidth, kPictureThumbnailHeight);
}

void NRMsgDetailedCellLayout::layoutWrappedAudio(double width, Point at) {
  if (!dataMsgRecord_->isHaveAudio() || !isShowAudioInfo_) return;
  audioRect_ = Rect(at.x + width - kAudioBlockWidth, at.y + 6, kAudioBlockWidth, kAudioBlockHeight);
}

// ---- Marks under the media -------------------------------------------------------------------

namespace {

// Marks go 10 points under the lowest of media and text, so the result depends on those rects
// being set before it is called.
double markLine(const Rect& video, const Rect& image, const Rect& audio, const Rect& text) {
  return maxYOf({video, image, audio, text}) + 10;
}

}  // namespace

// Prefers a non-empty mchtName, then the address, then a single space. Nothing is set when the
// message has no position of its own or no GPS record.
void NRMsgDetailedCellLayout::layoutLocationAddress(double width, Point at) {
  const auto& r = *dataMsgRecord_;
  const auto& gps = r.gpsInfo();
  if (!r.getisSelfHaveGps() || !gps) return;
  std::string text = " ";
  if (gps->mchtName() && !gps->mchtName()->empty())
    text = *gps->mchtName();
  else if (gps->address())
    text = *gps->address();
  const Size s = measure(text, lbsAddressFontSize_);
  const Size cap = cell_layout::measureSample(kAddressSample, lbsAddressFontSize_);
  // Width and height are each capped by the sample, so a long address can't push the icons beside
  // it far to the left.
  const Size capped{std::min(s.width, cap.width), std::min(s.height, cap.height)};
  addressRect_ = Rect(Point{at.x + width - capped.width, markLine(videoRect_, imageRect_, audioRect_, msgContentRect_)},
                      capped);
}

void NRMsgDetailedCellLayout::layoutLocationIcon(double width, Point at) {
  if (!dataMsgRecord_->getisSelfHaveGps()) return;
  const Size icon = bundleImageSize(kLocationIconImage);
  // GPS may be flagged without an address rect, and the icon then takes the right edge itself.
  // Otherwise it sits 3 points left of the address, so layoutLocationAddress must run first.
  if (addressRect_.isEmpty())
    locationIconRect_ =
        Rect(Point{at.x + width - icon.width, markLine(videoRect_, imageRect_, audioRect_, msgContentRect_)}, icon);
  else
    locationIconRect_ = Rect(Point{addressRect_.minX() - 3 - icon.width, addressRect_.minY()}, icon);
}

void NRMsgDetailedCellLayout::layoutAudioIcon(double width, Point at) {
  if (!dataMsgRecord_->hasAudio() || isShowAudioInfo_) return;
  const Size icon = bundleImageSize(kMusicIconImage);
  // Completes the line from right to left: address, location icon, audio icon. Without a location
  // icon the audio icon moves to the right edge.
  if (locationIconRect_.isEmpty())
    audioIconRect_ =
        Rect(Point{at.x + width - icon.width, markLine(videoRect_, imageRect_, audioRect_, msgContentRect_)}, icon);
  else
    audioIconRect_ = Rect(Point{locationIconRect_.minX() - 3 - icon.width, locationIconRect_.minY()}, icon);
}

// ---- Nested reposted message -------------------------------------------------------------------

void NRMsgDetailedCellLayout::copyNestedParts(const NRMsgDetailedCellLayout& n) {
  // The text rect is copied even when empty, into a field of its own. The other rects share fields
  // with the outer message, so an empty nested one must not overwrite them.
  refMsgContentRect_ = n.msgContentRect_;
  auto take = [](Rect& mine, const Rect& theirs) {
    if (!theirs.isEmpty()) mine = theirs;
  };
  take(imageRect_, n.imageRect_);
  take(videoRect_, n.videoRect_);
  take(audioRect_, n.audioRect_);
  take(locationIconRect_, n.locationIconRect_);
  take(addressRect_, n.addressRect_);
  take(audioIconRect_, n.audioIconRect_);
}

void NRMsgDetailedCellLayout::layoutRefMsgContentWrap(double width, Point at) {
  const auto& ref = dataMsgRecord_->refMsgRecord();
  if (!ref) return;
  refLayout_ = initWithMsgRecord(ref, width, 2);
  // The nested call insets by 15 again: a repost 290 points wide at x 15 has its text from 30 to
  // 290, inside a background from 15 to 305.
  refLayout_->layoutTextWrapWithWidth(width, at);
  copyNestedParts(*refLayout_);
}

void NRMsgDetailedCellLayout::layoutPrimaryRefMsgContentWrap(double width, Point at) {
  const auto& ref = dataMsgRecord_->refMsgRecord();
  if (!ref) return;
  refLayout_ = initWithMsgRecord(ref, width, 2);
  // Both flags are read while the nested message is laid out, so they have to be passed on before
  // the call below.
  refLayout_->isShowAudioInfo_ = isShowAudioInfo_;
  refLayout_->isInMicroGroup_ = isInMicroGroup_;
  refLayout_->layoutPrimaryTextWrapWithWidth(width, at);
  copyNestedParts(*refLayout_);
}

// The nested frame ends 10 points under its lowest part. If that is the text, ending at 200, the
// background ends at 210 and grows to 215; a picture ending at 220 puts it at 230 and nothing is
// added.
void NRMsgDetailedCellLayout::growRefBackgroundWhenTextOnly() {
  // Nothing under the reposted text: a little more room below it.
  if (refMsgBgRect_.maxY() == refMsgContentRect_.maxY() + 10) refMsgBgRect_.size.height += 5;
}

// The position is ignored: the vertical extent comes from the nested frame and the sides from
// cellWidth_.
void NRMsgDetailedCellLayout::layoutRefMsgBackgroundWrapAtPosition(Point) {
  if (!refLayout_ || !dataMsgRecord_->refMsgRecord()) return;
  const Rect& nested = refLayout_->cellRect_;
  refMsgBgRect_ = Rect(15, nested.minY(), cellWidth_ - 30, nested.height());
  growRefBackgroundWhenTextOnly();
}

void NRMsgDetailedCellLayout::layoutPrimaryRefMsgBackgroundWrapAtPosition(Point at) {
  if (!refLayout_ || !dataMsgRecord_->refMsgRecord()) return;
  const Rect& nested = refLayout_->cellRect_;
  // Reaches to 11 points from the cell's right edge: at x 75 in a 600-point cell the width is 514,
  // ending at 589.
  refMsgBgRect_ = Rect(at.x, nested.minY(), cellWidth_ - at.x - 11, nested.height());
  growRefBackgroundWhenTextOnly();
}

// Runs after the other parts are placed. The height is counted from the origin, so the frame ends
// 10 points under the lowest part: origin 40 and bottom 200 give a height of 170. An outer message
// reads this frame to size its repost background.
void NRMsgDetailedCellLayout::setLayoutFrameWrapAtPosition(Point origin) {
  const double bottom = maxYOf(
      {msgContentRect_, imageRect_, videoRect_, audioRect_, addressRect_, refMsgBgRect_, audioIconRect_});
  cellRect_ = Rect(origin.x, origin.y, cellWidth_, bottom + 10 - origin.y);
}
