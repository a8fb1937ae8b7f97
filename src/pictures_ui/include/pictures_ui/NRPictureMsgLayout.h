#pragma once
// The message layouts of the picture screens: the text block of a waterfall
// item (nickname, colon and text, cut to a few lines with "..."), the
// pager's banner message (with the kind tag after the nickname and the post
// time) and one comment row beside the original picture (face, nickname
// line with kind tag and time, text). A cell layout with these extra entry
// points; made only through initWithMsgRecord below.

#include <cstdint>
#include <memory>

#include "richtext/NRMsgDetailedCellLayout.h"

#include "richtext/NRElement.h"

class NRPictureMsgLayout : public NRMsgDetailedCellLayout {
 public:
  // Waterfall items are made for width 236 and text type 12 and laid out at
  // 216 points with 3 lines.
  static constexpr double kWaterfallLayoutWidth = 236;
  static constexpr double kWaterfallTextWidth = 216;
  static constexpr std::uint32_t kWaterfallLines = 3;
  static constexpr const char* kVerifiedTextImage = "icon_authen_text.png";

  static std::shared_ptr<NRPictureMsgLayout> initWithMsgRecord(std::shared_ptr<NRDataMsgRecord> record,
                                                               double width, int textType);

  // Waterfall text block: cellWidth = width, the text with the nickname
  // prefix and no time, cellRect from the origin to the text's bottom.
  void layoutWaterfallMsgWithWidth(float width, std::uint32_t lineLimit);
  // Builds the styled text (optional nickname prefix with verified mark and
  // kind tag, the message, optional post time), cuts it to `lineLimit` lines
  // (0: no limit) with a "..." tail and lays it out at the width into
  // msgContentRect (origin 0, 0).
  void layoutMsgContentWithWidth(double width, std::uint32_t lineLimit, bool hasNickNamePrefix,
                                 bool hasPostTimeSuffix);
  // The kind tag elements after the nickname for a message, by this
  // layout's text type; nothing when there is none.
  std::shared_ptr<NRElementList> tagElementArrayForMsg(const NRDataMsgRecord& msg) const;

  // The pager's banner message (text type 9 or 10), 0 lines = no limit.
  void layoutRawImageMainMsgWithWidth(double width, std::uint32_t lineLimit);
  // One comment row (text type 11).
  void layoutRawImageCommentMsgWithWidth(double width);
  void layoutNicknameAndTimestamp(double width);
  void layoutCommentFaceIcon();

  // Moves the text block (the banner places it below its own header).
  void setMsgContentOrigin(Point origin) { msgContentRect_.origin = origin; }

  NRPictureMsgLayout();  // use initWithMsgRecord
  ~NRPictureMsgLayout() override;
};
