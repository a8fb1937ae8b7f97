// The cells of each kind of page: primary timelines, comments, channels, the
// private-message contact row (also while editing) and the conversation
// bubble.

#include <algorithm>
#include <cmath>

#include "NRMsgDetailedCellLayoutParts.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/Unicode.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/TextLayouter.h"
#include "richtext/NRAttributedString.h"
#include "richtext/NRElement.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRRichTextConfig.h"

using pf::gfx::AttributedString;
using pf::gfx::TextRange;

namespace {

// Applied by layoutConversationMsgBackground when alignment_ is 1 or 2; a bubble with another
// alignment keeps its narrower width.
constexpr double kMinimumBubbleWidth = 75;

std::shared_ptr<NRElement> makeElement(std::int32_t type, std::optional<std::string> text) {
  auto e = std::make_shared<NRElement>();
  e->setType(type);
  e->setText(std::move(text));
  return e;
}

// A cell of the primary, comment or channel pages, its width already set: the
// face icon, the nickname beside it, the text below the nickname, then time,
// origin and repost count in the header, the retweet button when asked, and
// the cell frame.
void layoutHeaderCell(NRMsgDetailedCellLayout& cell, void (NRMsgDetailedCellLayout::*faceIcon)(),
                      void (NRMsgDetailedCellLayout::*text)(double, Point), bool withRetweetButton) {
  (cell.*faceIcon)();
  // Reads faceIconRect_, so the face icon has to be placed first. The text, the repost count and
  // the retweet button then depend in turn on rects set before them.
  cell.layoutPrimaryPageNickName();
  // With the face icon at 15 to 65 the nickname starts at x 75, so a 600-point cell gives the text
  // 510 points and a right margin of 15. Both text methods add 10 to the y they get, so passing
  // maxY - 5 puts the text 5 points under the nickname.
  const Rect nickname = cell.nicknameRect();
  (cell.*text)(cell.cellWidth() - nickname.minX() - 15, {nickname.minX(), nickname.maxY() - 5});
  cell.layoutPostTimeFrame();
  cell.layoutPostOriginFrame();
  cell.layoutRefTimesFrameAsHeader();
  if (withRetweetButton) cell.layoutRetweetButton();
  // Stays last: it reads the cellRect_ left by the text step together with the header rects, and
  // replaces it with a frame that starts at 0,0.
  cell.setLayoutFrameWithHeader();
}

using pf::core::isLowSurrogate;

// Where the last three characters of the first `fitted` units start; the cut
// never splits a surrogate pair. With fewer than three characters all of them
// are replaced.
std::size_t ellipsisStart(const std::u16string& text, std::size_t fitted) {
  // With 10 units fitted the cut is at 7. If unit 7 is a low surrogate the cut moves to 6, so the
  // whole pair goes. The size check keeps the index inside the text.
  std::size_t start = fitted >= 3 ? fitted - 3 : 0;
  if (start > 0 && start < text.size() && isLowSurrogate(text[start])) --start;
  return start;
}

}  // namespace

// ---- Timeline header -----------------------------------------------------------------

void NRMsgDetailedCellLayout::layoutPrimaryPageFaceIcon() { faceIconRect_ = Rect(15, 15, 50, 50); }

// A missing account or nickname gives a zero-size rect that still has its position, so what is
// placed relative to it keeps its place.
void NRMsgDetailedCellLayout::layoutPrimaryPageNickName() {
  const auto& account = dataMsgRecord_->account();
  nicknameRect_ = Rect(Point{faceIconRect_.maxX() + 10, faceIconRect_.minY()},
                       cell_layout::nicknameSize(account ? account->nickName() : std::nullopt, nicknameFontSize_));
}

// Right-aligned 15 points from the cell edge and level with the post time, so postTimeRect_ must
// be current when this runs.
void NRMsgDetailedCellLayout::layoutRetweetButton() {
  const Size image = bundleImageSize(kRetweetButtonImage);
  retweetButtonRect_ = Rect(Point{cellWidth_ - 15 - image.width, postTimeRect_.minY()}, image);
}

// ---- Primary, comment and channel cells ----------------------------------------------------

void NRMsgDetailedCellLayout::layoutPrimaryPageCellWithWidth(double width) {
  cellWidth_ = width;
  layoutHeaderCell(*this, &NRMsgDetailedCellLayout::layoutPrimaryPageFaceIcon,
                   &NRMsgDetailedCellLayout::layoutPrimaryTextWrapWithWidth, false);
}

void NRMsgDetailedCellLayout::layoutCommentCellWithWidth(double width) {
  cellWidth_ = width;
  layoutHeaderCell(*this, &NRMsgDetailedCellLayout::layoutFaceIcon,
                   &NRMsgDetailedCellLayout::layoutPrimaryTextWrapWithWidth, true);
}

void NRMsgDetailedCellLayout::layoutChannelCellWithWidth(double width) {
  cellWidth_ = width;
  layoutHeaderCell(*this, &NRMsgDetailedCellLayout::layoutPrimaryPageFaceIcon,
                   &NRMsgDetailedCellLayout::layoutChannelPrimaryTextWithWidth, false);
}

// Lays out the text, then the reposted message, then large media and location, and closes with the
// frame height. It also runs on the nested layout, called from layoutChannelRefMsgContent, so one
// method serves both levels.
void NRMsgDetailedCellLayout::layoutChannelPrimaryTextWithWidth(double width, Point origin) {
  const Point at{origin.x, origin.y + 10};
  layoutMsgContent(width, at);
  if (dataMsgRecord_->refMsgRecord()) {
    // Starts below whichever ends lower, the face icon or the text, so the reposted block never
    // sits beside the icon: with the icon ending at 65 and the text at 50 it starts at 70.
    const double refY = std::max(faceIconRect_.maxY(), msgContentRect_.maxY()) + 5;
    layoutChannelRefMsgContent(width - 18, {msgContentRect_.minX() + 11, refY});
    layoutPrimaryRefMsgBackgroundWrapAtPosition({msgContentRect_.minX(), refY});
  }
  // Runs after the nested copy. Both methods return at once when this message has no picture,
  // which leaves an image rect taken from the reposted message in place.
  if (dataMsgRecord_->hasShareAlbum())
    layoutLargeAlbumFromX(origin.x);
  else
    layoutLargeImageFromX(origin.x);
  // With a reposted message the location rects may hold values copied from the nested layout, so
  // the outer message leaves them alone. The mark line is computed from the media rects, hence the
  // place after the picture.
  if (!dataMsgRecord_->refMsgRecord()) {
    layoutLocationAddress(width, at);
    layoutLocationIcon(width, at);
  }
  setLayoutFrameWrapAtPosition(origin);
}

void NRMsgDetailedCellLayout::layoutLargeAlbumFromX(double x) {
  if (!dataMsgRecord_->hasPicture()) return;
  imageRect_ = Rect(x, msgContentRect_.maxY() + 10, 345, 350);
}

// Needs isShowLaragerImage_, which layoutChannelRefMsgContent turns on for the nested layout. The
// video rect is cleared so that it no longer counts when the mark line and the frame height are
// taken.
void NRMsgDetailedCellLayout::layoutLargeImageFromX(double x) {
  if (!dataMsgRecord_->hasPicture() || !isShowLaragerImage_) return;
  imageRect_ = Rect(x, msgContentRect_.maxY() + 10, 372, 288);
  videoRect_ = Rect::zero();
}

void NRMsgDetailedCellLayout::layoutChannelRefMsgContent(double width, Point at) {
  const auto& ref = dataMsgRecord_->refMsgRecord();
  if (!ref) return;
  refLayout_ = initWithMsgRecord(ref, width, 2);
  refLayout_->isShowLaragerImage_ = true;
  // The nested layout gets its origin in this cell's coordinates, so its rects can be copied below
  // without shifting them.
  refLayout_->layoutChannelPrimaryTextWithWidth(width, at);
  const NRMsgDetailedCellLayout& n = *refLayout_;
  refMsgContentRect_ = n.msgContentRect_;
  // Empty nested rects are skipped, so they don't wipe out what this layout already holds.
  for (auto [mine, theirs] : {std::pair{&imageRect_, &n.imageRect_}, std::pair{&videoRect_, &n.videoRect_},
                              std::pair{&locationIconRect_, &n.locationIconRect_},
                              std::pair{&addressRect_, &n.addressRect_}})
    if (!theirs->isEmpty()) *mine = *theirs;
}

// ---- Private-message contact row -------------------------------------------------------------

void NRMsgDetailedCellLayout::layoutPrivateMsgNickName() {
  std::optional<std::string> nickname;
  // Each link of the chain may be null; the nickname then stays absent and its rect has zero size.
  if (dataPrivateMsg_ && dataPrivateMsg_->privateUser() && dataPrivateMsg_->privateUser()->simpleAccount())
    nickname = dataPrivateMsg_->privateUser()->simpleAccount()->nickName();
  nicknameRect_ = Rect(Point{faceIconRect_.maxX() + 10, faceIconRect_.minY()},
                       cell_layout::nicknameSize(nickname, nicknameFontSize_));
}

void NRMsgDetailedCellLayout::layoutPostTimeFrameAsHeader() {
  auto& r = *dataMsgRecord_;
  // The time text is stored in the record and measured from there, so the text has to be set
  // before showTime() is read.
  r.setShowTime(NRUtils::buildMsgTime(r.time(), false));
  const Size s = measureOptional(r.showTime(), postTimeFontSize_);
  postTimeRect_ = Rect(Point{cellWidth_ - 15 - s.width, nicknameRect_.minY()}, s);
}

void NRMsgDetailedCellLayout::layoutPrivateMsgCellWithWidth(double width) {
  cellWidth_ = width;
  layoutPrimaryPageFaceIcon();
  layoutPrivateMsgNickName();
  layoutPostTimeFrameAsHeader();
  layoutMsgContentWithWidth(width - nicknameRect_.minX() - 15, {nicknameRect_.minX(), nicknameRect_.maxY() + 5},
                            2);
  setLayoutFrame();
}

// Builds the preview from an arrow, an optional "from me" label and the message's own elements,
// then shortens it to the line limit. The local list keeps these extra elements out of the
// record's own array.
void NRMsgDetailedCellLayout::layoutMsgContentWithWidth(double width, Point origin, int limitedLines) {
  const int box = dataPrivateMsg_ ? dataPrivateMsg_->msgBox() : 0;
  NRElementList elements;
  std::optional<std::string> arrow;
  if (box == 1) arrow = kLetterArrowRightImage;
  if (box == 2) arrow = kLetterArrowLeftImage;
  elements.push_back(makeElement(NRElementTypeImage, arrow));
  if (box == 2) elements.push_back(makeElement(NRElementTypeText, cell_layout::localized(kFromMeKey)));
  if (const auto& own = dataMsgRecord_->elementArray())
    elements.insert(elements.end(), own->begin(), own->end());

  auto text = NRTag::initWithElementArray(&elements, textType_);
  if (!text) {
    msgContentRect_ = Rect(origin.x, origin.y, width, 0);
    return;
  }
  if (layouter_)
    layouter_->setAttributedString(text);
  else
    layouter_ = std::make_shared<pf::gfx::TextLayouter>(text);

  // Allows one minimum line height more than limitedLines: with a limit of 2 and a minimum of 20
  // points the text may take 60, which leaves slack for taller lines.
  const double limit = NRRichTextConfig::minimumLineHeight() * (limitedLines + 1);
  const TextRange fits = layouter_->fittingRange({width, limit});
  if (fits.length < text->length()) {
    // Keep what fits, its last three characters turned into "...".
    NRElementList dots{makeElement(NRElementTypeText, std::string("..."))};
    auto ellipsis = NRTag::initWithElementArray(&dots, textType_);
    // With 40 units fitted, 37 are kept and three dots added, so the result is 40 units again, or
    // 39 when the cut had to step back over a surrogate pair.
    const std::size_t cut = ellipsisStart(text->utf16(), fits.length);
    auto shortened = std::make_shared<AttributedString>(text->substring({0, cut}));
    shortened->append(*ellipsis);
    layouter_->setAttributedString(std::move(shortened));
  }
  // Measured again because the text may just have been shortened. The layout frame starts at 0,0,
  // while msgContentRect_ carries the position in the cell.
  const Size exact = layouter_->suggestedFrameSize(width);
  msgContentLayoutFrame_ = layouter_->layoutFrame(Rect(Point{}, exact));
  msgContentRect_ = Rect(origin, cell_layout::roundedUp(exact));
}

// Builds on an earlier layoutPrivateMsgCellWithWidth: the height of the existing text frame is
// kept and just the width changes. Without a layouter the text step does nothing.
void NRMsgDetailedCellLayout::layoutEditablePrivateMsgCellWithWidth(double width) {
  cellWidth_ = width;
  layoutPrimaryPageFaceIcon();
  layoutPrivateMsgNickName();
  layoutPostTimeFrameAsHeader();
  const double height = msgContentLayoutFrame_ ? msgContentLayoutFrame_->frame().height() : 0;
  reLayoutMsgContentWithConstraint({width - nicknameRect_.minX() - 15, height});
  setLayoutFrame();
}

// Works on the string the layouter holds now, which may already end in "..." from an earlier cut.
// The text keeps its origin and takes the full constraint as its size, even when the text needs
// less.
void NRMsgDetailedCellLayout::reLayoutMsgContentWithConstraint(Size constraint) {
  if (!layouter_) return;
  const auto& current = layouter_->attributedString();
  const TextRange fits = layouter_->fittingRange(constraint);
  if (fits.length < current->length()) {
    // Everything from the last three fitted characters on becomes "...",
    // in the attributes of the first character it replaces.
    auto shortened = std::make_shared<AttributedString>(*current);
    // With 50 units of which 20 fit, the cut is at 17 and the last 33 units are replaced by three
    // dots.
    const std::size_t cut = ellipsisStart(current->utf16(), fits.length);
    shortened->replaceCharacters({cut, current->length() - cut}, "...");
    layouter_->setAttributedString(std::move(shortened));
  }
  msgContentLayoutFrame_ = layouter_->layoutFrame(Rect(Point{}, constraint));
  msgContentRect_ = Rect(msgContentRect_.origin, constraint);
}

// ---- Conversation bubble -------------------------------------------------------------------

void NRMsgDetailedCellLayout::layoutPostTimeFrameForConversation() {
  const Size s = measureOptional(dataMsgRecord_->showTime(), postTimeFontSize_);
  // An alignment other than 1 or 2 leaves postTimeRect_ as it was.
  if (alignment_ == 2)
    postTimeRect_ = Rect(Point{cellWidth_ - 30 - s.width, 10}, s);
  else if (alignment_ == 1)
    postTimeRect_ = Rect(Point{30, 10}, s);
}

void NRMsgDetailedCellLayout::layoutMsgContentForConversation() {
  // Leaves 45 points on each side: a 320-point cell has a text area of 230 points from x 45 to
  // 275.
  const double content = cellWidth_ - 90;
  layoutMsgContent(content, {45, postTimeRect_.maxY() + 15});
  if (!msgContentLayoutFrame_) return;
  // The text is laid out at the full content width, then its rect is narrowed to the width used.
  // In a 320-point cell, 100 points of text end up at x 175 for alignment 2 and stay at x 45 for
  // alignment 1.
  const double a = std::ceil(msgContentLayoutFrame_->usedSize().width);
  if (a >= content) return;
  // The text area spans the content width; a sent message keeps its right
  // edge there, a received one its left edge.
  if (alignment_ == 2)
    msgContentRect_ = Rect(msgContentRect_.minX() + content - a, msgContentRect_.minY(), a, msgContentRect_.height());
  else if (alignment_ == 1)
    msgContentRect_.size.width = a;
}

void NRMsgDetailedCellLayout::layoutImageForConversation() {
  if (!dataMsgRecord_->hasPicture()) return;
  const Size picture = bundleImageSize(kConversationDefaultImage);
  // A picture wider than right-aligned text would stick out past the text area if it began at the
  // text's left edge, so it is aligned to the right edge instead.
  const double x = alignment_ == 2 && picture.width > msgContentRect_.width() ? cellWidth_ - 45 - picture.width
                                                                               : msgContentRect_.minX();
  imageRect_ = Rect(Point{x, msgContentRect_.maxY() + 10}, picture);
}

// Wraps text and picture with 30 points of padding on the side of the cell edge and 15 on the
// other, or 15 on both without an alignment. With alignment 2, content from 175 to 275 gives a
// bubble from 160 to 305.
void NRMsgDetailedCellLayout::layoutConversationMsgBackground() {
  const double top = msgContentRect_.minY();
  double left = msgContentRect_.minX();
  double contentHeight = msgContentRect_.height();
  double contentWidth = msgContentRect_.width();
  if (dataMsgRecord_->hasPicture()) {
    left = std::min(imageRect_.minX(), msgContentRect_.minX());
    // Measured from the top of the text to the bottom of the picture, so the gap between them is
    // included.
    contentHeight = imageRect_.maxY() - top;
    contentWidth = std::max(imageRect_.width(), msgContentRect_.width());
  }
  double x, w;
  if (alignment_ == 2) {
    x = left - 15;
    w = contentWidth + 45;
  } else if (alignment_ == 1) {
    x = left - 30;
    w = contentWidth + 45;
  } else {
    x = left - 15;
    w = contentWidth + 30;
  }
  if (w < kMinimumBubbleWidth) {
    if (alignment_ == 1) {
      w = kMinimumBubbleWidth;
    } else if (alignment_ == 2) {
      // Widening moves the left edge so that the right edge stays put: a width of 55 grows to 75
      // and x goes back by 20. With alignment 1 the bubble grows to the right instead.
      x -= kMinimumBubbleWidth - w;
      w = kMinimumBubbleWidth;
    }
  }
  refMsgBgRect_ = Rect(x, top - 10, w, contentHeight + 20);
}

void NRMsgDetailedCellLayout::layoutPrivateMsgConversationCellWithWidth(double width) {
  cellWidth_ = width;
  const int box = dataPrivateMsg_ ? dataPrivateMsg_->msgBox() : 0;
  // Other box values leave alignment_ unchanged. It is set before the steps below because time,
  // text, picture and bubble each read it.
  if (box == 1 || box == 2) alignment_ = box;
  auto& r = *dataMsgRecord_;
  r.setShowTime(NRUtils::buildMsgTime(r.time(), false));
  // The order matters: the text hangs below the time, the picture below the text, and the bubble
  // encloses both.
  layoutPostTimeFrameForConversation();
  layoutMsgContentForConversation();
  layoutImageForConversation();
  layoutConversationMsgBackground();
  setLayoutFrame();
}
