#pragma once
// Geometry of one row of a private-message conversation: the time line, the
// partner's or the user's face picture, the content in a bubble on the left
// (received) or the right (sent by the user, message box 2), and the retry
// button beside the bubble. Rectangles are in points, relative to the row.
// Made and read on the main thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"

class NRDataMsgRecord;
class NRDataPrivateMsgRecord;

// What the row needs of the layout of a private message's content (text,
// picture thumbnail, audio bar). The content layout of the records library
// implements it; sizes are whole points, rectangles are empty when the
// message has no picture or no audio.
class YLPrivateMessageContentLayout {
 public:
  virtual ~YLPrivateMessageContentLayout();
  virtual void setMsgFontSize(float size) = 0;
  virtual void layoutWithViewWidth(std::int32_t width) = 0;
  virtual pf::gfx::Size viewSize() const = 0;
  virtual pf::gfx::Rect imageRect() const = 0;
  virtual pf::gfx::Rect audioRect() const = 0;
};

// Makes the content layout of a message's display record.
using YLPrivateMessageContentLayoutFactory =
    std::function<std::shared_ptr<YLPrivateMessageContentLayout>(const std::shared_ptr<NRDataMsgRecord>&)>;

class YLPrivateMessageSessionLayOut : public pf::core::Object {
 public:
  // Content layouts come from the factory registered with
  // setContentDataFactory.
  explicit YLPrivateMessageSessionLayOut(std::shared_ptr<NRDataPrivateMsgRecord> record);
  YLPrivateMessageSessionLayOut(std::shared_ptr<NRDataPrivateMsgRecord> record,
                                YLPrivateMessageContentLayoutFactory factory);
  static std::shared_ptr<YLPrivateMessageSessionLayOut> initWithPrivateMessage(
      std::shared_ptr<NRDataPrivateMsgRecord> record);
  ~YLPrivateMessageSessionLayOut() override;

  // The factory rows use by default (process-wide; set once at start-up by
  // the library that provides the content layout). Without one, or when it
  // makes nothing, a row is laid out as having no content.
  static void setContentDataFactory(YLPrivateMessageContentLayoutFactory factory);

  const std::shared_ptr<NRDataPrivateMsgRecord>& privateMsgRecord() const { return record_; }
  const std::shared_ptr<YLPrivateMessageContentLayout>& contentData() const { return contentData_; }
  std::int32_t viewWidth() const { return viewWidth_; }

  // Lays the row out for the width and the message font size; the
  // referenced-message size is not used.
  void layoutWithViewWidth(std::int32_t width, float msgFontSize, float refMsgFontSize);

  // Whether the message is laid out on the right (sent by the user).
  bool isRightSide() const;

  const pf::gfx::Rect& timeLabelRect() const { return timeLabelRect_; }
  const pf::gfx::Rect& faceIconRect() const { return faceIconRect_; }
  const pf::gfx::Rect& contentViewRect() const { return contentViewRect_; }
  const pf::gfx::Rect& bubbleRect() const { return bubbleRect_; }
  const pf::gfx::Rect& reTryBtnRect() const { return reTryBtnRect_; }
  pf::gfx::Size viewSize() const { return viewSize_; }

  // Message box of a message the user sent.
  static constexpr std::int32_t kSentMsgBox = 2;

 private:
  std::shared_ptr<NRDataPrivateMsgRecord> record_;
  YLPrivateMessageContentLayoutFactory factory_;
  std::shared_ptr<YLPrivateMessageContentLayout> contentData_;
  std::int32_t viewWidth_ = 0;
  pf::gfx::Rect timeLabelRect_, faceIconRect_, contentViewRect_, bubbleRect_, reTryBtnRect_;
  pf::gfx::Size viewSize_;
};
