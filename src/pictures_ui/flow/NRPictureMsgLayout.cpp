/*
 * Turns a message record into laid-out text and the rectangles a cell needs to draw it. Each of
 * the three public-style entries, for the waterfall, the main message and a comment, sets the cell
 * width, runs layoutMsgContentWithWidth and derives cellRect_ from the result. That shared step
 * builds an element list, converts it to attributed text, cuts it to the line limit and measures
 * it. Text rectangles start at the origin, and the comment layout moves them into place
 * afterwards.
 */
#include "pictures_ui/NRPictureMsgLayout.h"

#include <algorithm>
#include <cmath>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/TextLayouter.h"
#include "pictures_ui/NRPictureKindTag.h"
#include "richtext/NRAttributedString.h"
#include "richtext/NRElement.h"
#include "richtext/NRRichTextConfig.h"

using pf::gfx::AttributedString;
using pf::gfx::Rect;
using pf::gfx::Size;
using pf::gfx::TextLayouter;
using pf::gfx::TextRange;

namespace {

std::shared_ptr<NRElement> element(std::int32_t type, std::optional<std::string> text) {
  auto e = std::make_shared<NRElement>();
  e->setType(type);
  e->setText(std::move(text));
  return e;
}

// Measures on a single unlimited line; the cut in layoutMsgContentWithWidth uses it to compare the
// widths of text pieces.
double unconstrainedWidth(const AttributedString& text) {
  if (text.length() == 0) return 0;
  TextLayouter layouter(std::make_shared<AttributedString>(text));
  return layouter.suggestedFrameSize(TextLayouter::kUnlimited).width;
}

bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The small tolerance keeps floating-point noise from adding a point: 20.0000000001 gives 20,
// while 20.2 gives 21.
double roundUp(double v) { return std::ceil(v - 1e-9); }

}  // namespace

NRPictureMsgLayout::NRPictureMsgLayout() = default;
NRPictureMsgLayout::~NRPictureMsgLayout() = default;

std::shared_ptr<NRPictureMsgLayout> NRPictureMsgLayout::initWithMsgRecord(std::shared_ptr<NRDataMsgRecord> record,
                                                                         double width, int textType) {
  // An empty record stands in for null, because the layout methods dereference dataMsgRecord_
  // without a check.
  if (!record) record = std::make_shared<NRDataMsgRecord>();
  preProcessMsgRecord(record);
  auto layout = std::make_shared<NRPictureMsgLayout>();
  layout->dataMsgRecord_ = std::move(record);
  layout->cellWidth_ = width;
  layout->textType_ = textType;
  return layout;
}

std::shared_ptr<NRElementList> NRPictureMsgLayout::tagElementArrayForMsg(const NRDataMsgRecord& msg) const {
  // The leading :: selects the free function instead of this member. The layout's own record goes
  // along as layoutMsg, so a record of type 4 gets the dialog wording whatever msg is.
  auto tag = ::tagElementArrayForMsg(msg, textType_, dataMsgRecord_.get());
  if (!tag) return nullptr;
  return std::make_shared<NRElementList>(std::move(*tag));
}

void NRPictureMsgLayout::layoutWaterfallMsgWithWidth(float width, std::uint32_t lineLimit) {
  cellWidth_ = width;
  layoutMsgContentWithWidth(width, lineLimit, true, false);
  cellRect_ = Rect(0, 0, cellWidth_, msgContentRect_.maxY());
}

void NRPictureMsgLayout::layoutMsgContentWithWidth(double width, std::uint32_t lineLimit, bool hasNickNamePrefix,
                                                   bool hasPostTimeSuffix) {
  const NRDataMsgRecord& msg = *dataMsgRecord_;
  // The same element object is inserted at several places, so changing it would change every one
  // of them.
  const auto space = element(NRElementTypeText, std::string(" "));
  NRElementList elements;
  if (hasNickNamePrefix) {
    const auto& account = msg.account();
    auto nick = element(NRElementTypeMention, account ? account->nickName() : std::nullopt);
    if (account) nick->setPelToId(account->accountId());
    elements.push_back(nick);
    if ((textType_ == 10 || textType_ == 12) && account && account->isVIP())
      elements.push_back(element(NRElementTypeImage, std::string(kVerifiedTextImage)));
    elements.push_back(space);
    if (textType_ == 9)
      if (auto tag = tagElementArrayForMsg(msg)) elements.insert(elements.end(), tag->begin(), tag->end());
    elements.push_back(element(NRElementTypeText, std::string(":")));
    elements.push_back(space);
  }
  if (const auto& own = msg.elementArray()) elements.insert(elements.end(), own->begin(), own->end());
  auto timeTail = [&](NRElementList& list) {
    list.push_back(space);
    list.push_back(element(NRTag::kElementPostTime, msg.showTime()));
  };
  if (hasPostTimeSuffix) timeTail(elements);

  auto text = NRTag::initWithElementArray(&elements, textType_);
  if (text) {
    if (layouter_)
      layouter_->setAttributedString(text);
    else
      layouter_ = std::make_shared<TextLayouter>(text);
  }
  if (!layouter_) {
    msgContentRect_ = Rect(0, 0, width, 0);
    return;
  }
  const auto& current = layouter_->attributedString();

  // Fit: n lines, with one line of slack for a layouter that fits a little
  // more than the box would suggest.
  TextRange fitted{0, current->length()};
  // A limit of 0 means no limit. With a limit of 3 and a line height of 20, the text is first
  // fitted into 80; if the result measures 80 or more, a fourth line got in and it is fitted again
  // into 60. A height of 66 is kept.
  if (lineLimit > 0) {
    const double line = NRRichTextConfig::minimumLineHeightForWaterfallMode();
    const double tall = line * (lineLimit + 1);
    layouter_->suggestedFrameSize(width);
    fitted = layouter_->fittingRange({width, tall});
    if (layouter_->suggestedFrameSize(width, fitted).height >= tall) {
      layouter_->suggestedFrameSize(width);
      fitted = layouter_->fittingRange({width, line * lineLimit});
    }
  }

  // Cut: what fits, its last characters replaced by "..." (and the time).
  if (fitted.length < current->length()) {
    const AttributedString kept = current->substring({0, fitted.length});
    NRElementList tailElements{element(NRElementTypeText, std::string("..."))};
    if (hasPostTimeSuffix) timeTail(tailElements);
    auto tail = NRTag::initWithElementArray(&tailElements, textType_);
    const double tailWidth = tail ? unconstrainedWidth(*tail) : 0;
    const std::size_t n = kept.length();
    std::size_t drop = 0;
    // Looks for the shortest ending that is wider than the tail, so that the tail fits into the
    // room it frees. With a tail 18 wide and characters 10 wide, one character is too little and
    // two are dropped. If no ending is wide enough, nothing is dropped and the tail is simply
    // appended.
    for (std::size_t k = 1; k < n; ++k) {
      const std::size_t start = n - k;
      if (isLowSurrogate(kept.utf16()[start])) continue;  // never split a pair
      if (unconstrainedWidth(kept.substring({start, k})) > tailWidth) {
        drop = k;
        break;
      }
    }
    auto shortened = std::make_shared<AttributedString>(kept.substring({0, n - drop}));
    if (tail) shortened->append(*tail);
    layouter_->setAttributedString(std::move(shortened));
  }

  // Measured again because the text may have been shortened. The frame keeps the exact size, while
  // the rectangle is rounded up to whole points.
  const Size exact = layouter_->suggestedFrameSize(width);
  msgContentLayoutFrame_ = layouter_->layoutFrame(Rect(pf::gfx::Point{}, exact));
  msgContentRect_ = Rect(pf::gfx::Point{}, Size{roundUp(exact.width), roundUp(exact.height)});
}

void NRPictureMsgLayout::layoutRawImageMainMsgWithWidth(double width, std::uint32_t lineLimit) {
  cellWidth_ = width;
  // Must come before the layout, which reads showTime() for the time element. The text is stored
  // in the record itself, so other holders of the record see it too.
  dataMsgRecord_->setShowTime(NRUtils::buildMsgTime(dataMsgRecord_->time(), false));
  layoutMsgContentWithWidth(width, lineLimit, true, true);
  cellRect_ = Rect(0, 0, width, msgContentRect_.maxY());
}

void NRPictureMsgLayout::layoutCommentFaceIcon() { faceIconRect_ = Rect(0, 10, 40, 40); }

void NRPictureMsgLayout::layoutNicknameAndTimestamp(double width) {
  const NRDataMsgRecord& msg = *dataMsgRecord_;
  const auto& account = msg.account();
  NRElementList elements;
  auto nick = element(NRElementTypeMention, account ? account->nickName() : std::nullopt);
  if (account) nick->setPelToId(account->accountId());
  elements.push_back(nick);
  elements.push_back(element(NRElementTypeText, std::string(" ")));
  if (auto tag = tagElementArrayForMsg(msg)) elements.insert(elements.end(), tag->begin(), tag->end());
  elements.push_back(element(NRElementTypeText, std::string(":")));
  elements.push_back(element(NRElementTypeText, std::string(" ")));
  elements.push_back(element(NRTag::kElementPostTime, msg.showTime()));
  auto text = NRTag::initWithElementArray(&elements, textType_);
  // Without text the line gets zero height, so the comment text moves up into its place.
  if (!text) {
    nicknameRect_ = Rect(0, 0, width, 0);
    return;
  }
  TextLayouter layouter(text);
  const Size size = layouter.suggestedFrameSize(width);
  nicknameLayoutFrame_ = layouter.layoutFrame(Rect(pf::gfx::Point{}, size));
  nicknameRect_ = Rect(pf::gfx::Point{}, Size{roundUp(size.width), roundUp(size.height)});
}

// At width 320 the icon ends at x 40, the text is 255 wide and both text blocks start at x 50. The
// origins are set after each layout call because those calls reset the rectangles. The content has
// no line limit and no nickname prefix, as the nickname has its own line.
void NRPictureMsgLayout::layoutRawImageCommentMsgWithWidth(double width) {
  cellWidth_ = width;
  dataMsgRecord_->setShowTime(NRUtils::buildMsgTime(dataMsgRecord_->time(), false));
  layoutCommentFaceIcon();
  const double textWidth = width - faceIconRect_.maxX() - 10 - 15;
  layoutNicknameAndTimestamp(textWidth);
  nicknameRect_.origin = {faceIconRect_.maxX() + 10, faceIconRect_.minY() - 8};
  layoutMsgContentWithWidth(textWidth, 0, false, false);
  msgContentRect_.origin = {faceIconRect_.maxX() + 10, nicknameRect_.maxY()};
  // The taller of icon and text decides: the icon ends at 50, so a cell is at least 60 high, and
  // text ending at 80 gives 90.
  cellRect_ = Rect(0, 0, width, std::max(faceIconRect_.maxY(), msgContentRect_.maxY()) + 10);
}
