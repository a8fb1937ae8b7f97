/*
 * Places the parts of one private message row: time label, face icon, content, bubble and retry
 * button. Each part is positioned from those before it, so the order of the steps matters. The
 * content comes from a factory shared by the process, which a layout copies when it is built;
 * replacing the shared one later does not affect existing layouts. Sent messages are mirrored to
 * the right side.
 */
#include "richtext/YLPrivateMessageSessionLayOut.h"

#include <mutex>

#include "UnitLayoutMetrics.h"
#include "foundation/PrivateMessageRecords.h"

using pf::gfx::Rect;

namespace {

std::mutex& factoryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Created on first use, so a factory can be set during static initialization; access it only with
// factoryMutex held.
YLPrivateMessageContentLayoutFactory& sharedFactory() {
  static YLPrivateMessageContentLayoutFactory factory;
  return factory;
}

// Returns a copy, so the factory is later called without the lock.
YLPrivateMessageContentLayoutFactory currentFactory() {
  std::lock_guard lock(factoryMutex());
  return sharedFactory();
}

}  // namespace

YLPrivateMessageContentLayout::~YLPrivateMessageContentLayout() = default;

YLPrivateMessageSessionLayOut::YLPrivateMessageSessionLayOut(std::shared_ptr<NRDataPrivateMsgRecord> record)
    : YLPrivateMessageSessionLayOut(std::move(record), currentFactory()) {}

YLPrivateMessageSessionLayOut::YLPrivateMessageSessionLayOut(std::shared_ptr<NRDataPrivateMsgRecord> record,
                                                             YLPrivateMessageContentLayoutFactory factory)
    : record_(std::move(record)), factory_(std::move(factory)) {}

std::shared_ptr<YLPrivateMessageSessionLayOut> YLPrivateMessageSessionLayOut::initWithPrivateMessage(
    std::shared_ptr<NRDataPrivateMsgRecord> record) {
  return std::make_shared<YLPrivateMessageSessionLayOut>(std::move(record));
}

YLPrivateMessageSessionLayOut::~YLPrivateMessageSessionLayOut() = default;

void YLPrivateMessageSessionLayOut::setContentDataFactory(YLPrivateMessageContentLayoutFactory factory) {
  std::lock_guard lock(factoryMutex());
  sharedFactory() = std::move(factory);
}

bool YLPrivateMessageSessionLayOut::isRightSide() const { return record_ && record_->msgBox() == kSentMsgBox; }

void YLPrivateMessageSessionLayOut::layoutWithViewWidth(std::int32_t width, float msgFontSize,
                                                        float /*refMsgFontSize*/) {
  viewWidth_ = width;
  const double w = width;
  const double l12 = richtext::smallLineHeight();
  const bool right = isRightSide();

  timeLabelRect_ = Rect(0, 5, w, l12);
  faceIconRect_ = Rect(right ? w - 50 : 10, timeLabelRect_.maxY() + 3, 40, 40);

  contentData_.reset();
  if (factory_ && record_) contentData_ = factory_(record_->messageRecord());
  pf::gfx::Size content{0, 1};  // no content layout: nothing to show
  bool hasMedia = false;
  if (contentData_) {
    // The font size goes in before the layout, which uses the line height derived from it.
    contentData_->setMsgFontSize(msgFontSize);
    contentData_->layoutWithViewWidth(width - 147);
    content = contentData_->viewSize();
    hasMedia = !contentData_->audioRect().isEmpty() || !contentData_->imageRect().isEmpty();
  }
  const double contentY = timeLabelRect_.maxY() + 6;
  // A sent message is fixed at its right edge: with width 320 the icon starts at 270, so content
  // 100 wide runs from 153 to 253.
  contentViewRect_ = right ? Rect(faceIconRect_.minX() - 17 - content.width, contentY, content.width, content.height)
                           : Rect(faceIconRect_.maxX() + 17, contentY, content.width, content.height);

  // A content exactly 1 high has nothing to show: the bubble gets a small
  // box of its own.
  if (contentViewRect_.height() == 1) {
    // Each side keeps the edge nearest the icon, so the small box stays in line with other
    // messages.
    if (right) {
      const double maxX = contentViewRect_.maxX();
      contentViewRect_ = Rect(maxX - 20, contentViewRect_.minY(), 20, 30);
    } else {
      contentViewRect_ = Rect(contentViewRect_.minX(), contentViewRect_.minY(), 20, 20);
    }
  }

  const double a = hasMedia ? -2 : 10;
  const double b = hasMedia ? 5 : 20;
  // On the right, a is taken from x0 and added to the width, so the bubble ends 15 past the
  // content with or without media; on the left it moves only the far edge.
  const double x0 = right ? contentViewRect_.minX() - 10 - a : contentViewRect_.minX() - 15;
  bubbleRect_ = Rect(x0, contentViewRect_.minY() - 6, contentViewRect_.width() + 25 + a,
                     contentViewRect_.height() + 12 + b);

  const double retryY = bubbleRect_.minY() + (bubbleRect_.height() - 27) / 2;
  // The button is 27 wide, so both offsets leave a gap of 5 beside the bubble.
  reTryBtnRect_ = Rect(right ? bubbleRect_.minX() - 32 : bubbleRect_.maxX() + 5, retryY, 27, 27);

  viewSize_ = {w, richtext::truncPoints(bubbleRect_.maxY()) + 8};
}
