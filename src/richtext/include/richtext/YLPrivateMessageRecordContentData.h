#pragma once
// Geometry of the content of one private message in a conversation bubble:
// the laid-out text (a unit table), the picture thumbnail, the audio bar and
// the overall size. Rectangles are in points with the origin at the top left
// of the content. The conversation row (YLPrivateMessageSessionLayOut) makes
// one per message through its content factory; call
// registerContentDataFactory() once at start-up so that rows use this class.
// Made and read on the main thread.

#include <cstdint>
#include <memory>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"
#include "richtext/YLPrivateMessageSessionLayOut.h"

class NRDataMsgRecord;
class NRUnitTable;

class YLPrivateMessageRecordContentData : public pf::core::Object, public YLPrivateMessageContentLayout {
 public:
  // A picture address that does not begin with "http" names a picture the
  // client keeps: it is read only when it is a regular file inside the
  // private-message picture folder (NSPathEx::privateMsgImagePath) of at
  // most this many bytes; otherwise the message gets the square thumbnail.
  static constexpr std::uint64_t kMaxLocalPictureBytes = 10 * 1024 * 1024;

  // Holds the record; the font size starts at 16 with its line height.
  explicit YLPrivateMessageRecordContentData(std::shared_ptr<NRDataMsgRecord> record);
  static std::shared_ptr<YLPrivateMessageRecordContentData> initWithMsgRecord(std::shared_ptr<NRDataMsgRecord> record);
  ~YLPrivateMessageRecordContentData() override;

  // Makes conversation rows build their content with this class.
  static void registerContentDataFactory();

  // Stores the size and sets the line height to that of the system font of
  // the size (0 for a size that is not positive).
  void setMsgFontSize(float size) override;
  // Lays out the text at the width, then places the picture, the audio bar
  // and the overall size. A picture rectangle of an earlier layout is kept
  // when the record has no picture; every other rectangle is replaced.
  void layoutWithViewWidth(std::int32_t width) override;

  pf::gfx::Size viewSize() const override { return viewSize_; }
  pf::gfx::Rect imageRect() const override { return imageRect_; }
  pf::gfx::Rect audioRect() const override { return audioRect_; }

  const std::shared_ptr<NRDataMsgRecord>& dataMsgRecord() const { return record_; }
  // Absent until the text has been laid out.
  const std::shared_ptr<NRUnitTable>& unitTable() const { return unitTable_; }
  std::int32_t viewWidth() const { return viewWidth_; }
  float msgFontSize() const { return msgFontSize_; }
  float msgLineHeight() const { return msgLineHeight_; }
  const pf::gfx::Rect& msgRect() const { return msgRect_; }
  const pf::gfx::Rect& unitTableRect() const { return unitTableRect_; }

  // Width of the audio bar for an audio of `audioLength` seconds: 2.75
  // points a second from 30 up to 25 seconds, then a curve up to 150 at 60
  // seconds (in steps of ten seconds), 139 beyond.
  static float calculateAudioViewWith(std::int32_t audioLength);

  // Side of a picture thumbnail and the gap between the text and it.
  static constexpr double kThumbnailSide = 75;
  static constexpr double kThumbnailGap = 5;

 private:
  void layoutUnitTableWithMsgWidth(std::int32_t width);
  void layoutPicture();

  std::shared_ptr<NRDataMsgRecord> record_;
  std::shared_ptr<NRUnitTable> unitTable_;
  std::int32_t viewWidth_ = 0;
  float msgFontSize_ = 0;
  float msgLineHeight_ = 0;
  pf::gfx::Rect msgRect_;
  pf::gfx::Rect unitTableRect_;
  pf::gfx::Rect imageRect_;
  pf::gfx::Rect audioRect_;
  pf::gfx::Size viewSize_;
};
