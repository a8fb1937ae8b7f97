#pragma once
// The geometry of one message cell: made from a message record, a cell width
// and a text type (NRMsgTextStyle.h), it computes once the rectangle of every
// part of the cell (face icon, nickname, text, picture, video, audio, map,
// address, the reposted message and its background, post time, origin,
// repost count, buttons) and lays the message text out into rich-text
// frames. Cell views only read the rectangles and draw; a table's row height
// is the height of cellRect().
//
// Coordinates are points in the cell's own space, origin at its top left.
// Every rectangle starts as the zero rectangle and an absent part keeps it.
// Text frames are laid out with origin (0, 0): a view draws
// msgContentLayoutFrame() at the origin of msgContentRect(), and the compact
// and wide frames of a wrapped list cell at that origin too (the wide frame's
// own rectangle starts below the compact one). Sizes measured from text are
// rounded up to whole points before they are stored in rectangles, so a box
// always holds its whole text; frames keep the exact size.
//
// Use: create, set the flags, call exactly one layout entry point, read the
// rectangles; re-layouts (time texts, thumbnails) may follow. A layout is used
// by one thread at a time (the main thread, or the picture waterfall's worker
// before it hands the layout over).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"

class NRDataMsgRecord;
class NRDataPrivateMsgRecord;

namespace pf::gfx {
class TextLayouter;
class TextFrame;
}  // namespace pf::gfx

class NRMsgDetailedCellLayout : public pf::core::Object {
 public:
  using Rect = pf::gfx::Rect;
  using Point = pf::gfx::Point;
  using Size = pf::gfx::Size;
  using FrameRef = std::shared_ptr<pf::gfx::TextFrame>;

  // Bundle pictures whose sizes place parts of the cell (a missing picture
  // measures as zero size).
  static constexpr const char* kDetailDefaultImage = "img_detail_default_image.png";
  static constexpr const char* kDetailDefaultVideo = "img_detail_default_video.png";
  static constexpr const char* kLocationIconImage = "t_pelto_md_icon_lbs.png";
  static constexpr const char* kMusicIconImage = "t_pelto_md_icon_music.png";
  static constexpr const char* kRefreshButtonImage = "img_detail_refresh_in_cell.png";
  static constexpr const char* kRetweetButtonImage = "img_detail_retweet_in_cell.png";
  static constexpr const char* kConversationDefaultImage = "img_timeline_default_image.png";
  static constexpr const char* kLetterArrowRightImage = "t_pelto_letter_list_arrow_right.png";
  static constexpr const char* kLetterArrowLeftImage = "t_pelto_letter_list_arrow_left.png";
  // Localised strings used by the layouts.
  static constexpr const char* kCommentCountKey = "msg_detail_comment_count";
  static constexpr const char* kFromMeKey = "PrivateMessage_FromMe";

  // Thumbnails of list cells.
  static constexpr double kThumbnailWidth = 110;
  static constexpr double kPictureThumbnailHeight = 91;
  static constexpr double kAlbumThumbnailHeight = 117;
  static constexpr double kAudioBlockWidth = 96;
  static constexpr double kAudioBlockHeight = 85;

  // A layout of the message (runs preProcessMsgRecord on it: a repost loses
  // its own media). Nothing is laid out yet. A null record (here or as the
  // private message's messageRecord below) lays out as an empty message.
  static std::shared_ptr<NRMsgDetailedCellLayout> initWithMsgRecord(std::shared_ptr<NRDataMsgRecord> record,
                                                                     double width, int textType);
  // A layout of a private message for the private-message rows and bubbles;
  // its message record is the private message's messageRecord (no media are
  // cleared). The width is given by the entry point.
  static std::shared_ptr<NRMsgDetailedCellLayout> initWithDataPrivateMsg(
      std::shared_ptr<NRDataPrivateMsgRecord> privateMsg, int textType);
  // A record with a reposted message loses its own picture URL, video and audio.
  static void preProcessMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record);

  NRMsgDetailedCellLayout();  // use the factories
  ~NRMsgDetailedCellLayout() override;

  // ---- Entry points ------------------------------------------------------

  // Message-detail page: body, then the footer with refresh button and count.
  void layoutMsgAndFooterWithWidth(double width);
  // Message-detail body (also the reposted message of the detail, the map and
  // picture pages).
  void layoutSubElementWithWidth(double width);
  // Profile message lists: nickname, plain wrap, time line, repost count.
  void layoutGuestTimelineCellWithWidth(double width);
  // The map's hot-spot card.
  void layoutHotSpotTextWithWidth(double width);
  // Primary timelines, comments, channels.
  void layoutPrimaryPageCellWithWidth(double width);
  void layoutCommentCellWithWidth(double width);
  void layoutChannelCellWithWidth(double width);
  // Private messages: contact row, the same while editing, conversation bubble.
  void layoutPrivateMsgCellWithWidth(double width);
  void layoutEditablePrivateMsgCellWithWidth(double width);
  void layoutPrivateMsgConversationCellWithWidth(double width);

  // ---- Steps (public so that page-specific layouts can combine them) -----

  // Text in one piece at the point, laid out at the width.
  void layoutMsgContent(double width, Point at);
  // Detail media, each given the content width.
  void layoutImage(double contentWidth);
  void layoutAlbum(double contentWidth);
  void layoutVideo(double contentWidth);
  void layoutAudio(double contentWidth);
  void layoutLbsMap(double contentWidth);
  void layoutLbsAddress(double contentWidth);
  void layoutRefMsgContent(double width, Point at);
  void layoutRefMsgBackgroundAtPosition(Point at);
  void layoutPostTimeFrame();
  void layoutDetailedPostTimeFrame();
  void layoutPostOriginFrame();
  // The refresh button and the repost count of the detail footer.
  void layoutDetailedRefTimesFrame();
  void setLayoutFrame();
  void setLayoutFrameWithFooter();

  // List-cell header and wrapped text.
  void layoutFaceIcon();
  void layoutGuestTimelineNickName();
  void layoutRefTimesFrameAsHeader();
  void setLayoutFrameWithHeader();
  void layoutTextWrapWithWidth(double width, Point origin);
  void layoutPrimaryTextWrapWithWidth(double width, Point origin);
  void layoutMsgContentWrap(double width, Point at);
  void layoutImageTextWrap(double width, Point at);
  void layoutWrappedImage(double width, Point at);
  void layoutWrappedVideo(double width, Point at);
  void layoutWrappedAudio(double width, Point at);
  void layoutLocationAddress(double width, Point at);
  void layoutLocationIcon(double width, Point at);
  void layoutAudioIcon(double width, Point at);
  void layoutRefMsgContentWrap(double width, Point at);
  void layoutPrimaryRefMsgContentWrap(double width, Point at);
  void layoutRefMsgBackgroundWrapAtPosition(Point at);
  void layoutPrimaryRefMsgBackgroundWrapAtPosition(Point at);
  void setLayoutFrameWrapAtPosition(Point origin);

  // Page variants.
  void layoutPrimaryPageFaceIcon();
  void layoutPrimaryPageNickName();
  void layoutRetweetButton();
  void layoutChannelPrimaryTextWithWidth(double width, Point origin);
  void layoutChannelRefMsgContent(double width, Point at);
  void layoutLargeAlbumFromX(double x);
  void layoutLargeImageFromX(double x);
  void layoutPrivateMsgNickName();
  void layoutPostTimeFrameAsHeader();
  void layoutMsgContentWithWidth(double width, Point origin, int limitedLines);
  void reLayoutMsgContentWithConstraint(Size constraint);
  void layoutPostTimeFrameForConversation();
  void layoutMsgContentForConversation();
  void layoutImageForConversation();
  void layoutConversationMsgBackground();

  // ---- Re-layouts ----------------------------------------------------------

  void relayoutMsgShowTime();
  void relayoutMsgShowTimeForDetailedContent();
  void relayoutDetailedMsgRefCountFrame();
  // The real size of a downloaded thumbnail. A second call with the same
  // size changes nothing; a picture under 44 points high sits centred in a
  // 44-point slot, and a later size replaces that slot rather than adding to
  // it.
  void relayoutWithImageThumbnail(Size thumbnail);
  void relayoutWithVideoThumbnail(Size thumbnail);

  // ---- Fields --------------------------------------------------------------

  const std::shared_ptr<NRDataMsgRecord>& dataMsgRecord() const { return dataMsgRecord_; }
  const std::shared_ptr<NRDataPrivateMsgRecord>& dataPrivateMsg() const { return dataPrivateMsg_; }
  const std::shared_ptr<NRMsgDetailedCellLayout>& refMsgDetailedCellLayout() const { return refLayout_; }
  // The layouter of the message text; null until a text step made it (or
  // when the text is absent).
  const std::shared_ptr<pf::gfx::TextLayouter>& msgContentLayouter() const { return layouter_; }
  const FrameRef& msgContentLayoutFrame() const { return msgContentLayoutFrame_; }
  const FrameRef& msgContentCompactLayoutFrame() const { return compactFrame_; }
  const FrameRef& msgContentWideLayoutFrame() const { return wideFrame_; }
  // Set by the picture pages' own layouts.
  const FrameRef& nicknameLayoutFrame() const { return nicknameLayoutFrame_; }
  void setNicknameLayoutFrame(FrameRef frame) { nicknameLayoutFrame_ = std::move(frame); }

  double cellWidth() const { return cellWidth_; }
  int textType() const { return textType_; }
  double nicknameFontSize() const { return nicknameFontSize_; }
  void setNicknameFontSize(double size) { nicknameFontSize_ = size; }
  double msgFontSize() const { return msgFontSize_; }
  void setMsgFontSize(double size) { msgFontSize_ = size; }
  double postTimeFontSize() const { return postTimeFontSize_; }
  void setPostTimeFontSize(double size) { postTimeFontSize_ = size; }
  double postOriginFontSize() const { return postOriginFontSize_; }
  void setPostOriginFontSize(double size) { postOriginFontSize_ = size; }
  double refTimesFontSize() const { return refTimesFontSize_; }
  void setRefTimesFontSize(double size) { refTimesFontSize_ = size; }
  double lbsAddressFontSize() const { return lbsAddressFontSize_; }
  void setLbsAddressFontSize(double size) { lbsAddressFontSize_ = size; }
  bool isShowLaragerImage() const { return isShowLaragerImage_; }
  void setIsShowLaragerImage(bool show) { isShowLaragerImage_ = show; }
  bool isShowAudioInfo() const { return isShowAudioInfo_; }
  void setIsShowAudioInfo(bool show) { isShowAudioInfo_ = show; }
  bool isInMicroGroup() const { return isInMicroGroup_; }
  void setIsInMicroGroup(bool inGroup) { isInMicroGroup_ = inGroup; }
  // Bubble side of a conversation message: 1 left (received), 2 right (sent), 0 none.
  int alignment() const { return alignment_; }
  void setAlignment(int alignment) { alignment_ = alignment; }

  const Rect& faceIconRect() const { return faceIconRect_; }
  const Rect& nicknameRect() const { return nicknameRect_; }
  const Rect& msgContentRect() const { return msgContentRect_; }
  const Rect& refMsgContentRect() const { return refMsgContentRect_; }
  const Rect& refMsgBgRect() const { return refMsgBgRect_; }
  const Rect& imageRect() const { return imageRect_; }
  const Rect& videoRect() const { return videoRect_; }
  const Rect& audioRect() const { return audioRect_; }
  const Rect& audioIconRect() const { return audioIconRect_; }
  const Rect& locationIconRect() const { return locationIconRect_; }
  const Rect& mapRect() const { return mapRect_; }
  const Rect& addressRect() const { return addressRect_; }
  const Rect& postTimeRect() const { return postTimeRect_; }
  const Rect& postOriginRect() const { return postOriginRect_; }
  const Rect& refPostTimeRect() const { return refPostTimeRect_; }
  const Rect& refPostOriginRect() const { return refPostOriginRect_; }
  const Rect& refTimesRect() const { return refTimesRect_; }
  const Rect& refreshButtonRect() const { return refreshButtonRect_; }
  const Rect& retweetButtonRect() const { return retweetButtonRect_; }
  const Rect& cellRect() const { return cellRect_; }

 protected:
  // Builds the styled text of the record and the layouter, once; false when
  // there is no text (and so no layouter).
  bool makeLayouterIfNeeded();
  // Moves every part below a thumbnail down by d.
  void moveBelowThumbnail(double d, bool isVideo);
  // The repost count text of the detail footer.
  std::string detailedRefTimesText() const;

  std::shared_ptr<NRDataMsgRecord> dataMsgRecord_;
  std::shared_ptr<NRDataPrivateMsgRecord> dataPrivateMsg_;
  std::shared_ptr<NRMsgDetailedCellLayout> refLayout_;
  std::shared_ptr<pf::gfx::TextLayouter> layouter_;
  FrameRef msgContentLayoutFrame_;
  FrameRef compactFrame_;
  FrameRef wideFrame_;
  FrameRef nicknameLayoutFrame_;

  double cellWidth_ = 0;
  int textType_ = 0;
  double nicknameFontSize_ = 18;
  double msgFontSize_ = 18;
  double postTimeFontSize_ = 14;
  double postOriginFontSize_ = 14;
  double refTimesFontSize_ = 13;
  double lbsAddressFontSize_ = 14;
  bool isShowLaragerImage_ = false;
  bool isShowAudioInfo_ = false;
  bool isInMicroGroup_ = false;
  int alignment_ = 0;
  // What the last picture thumbnail did: its size, how far the picture was
  // moved down to centre it and the height the 44-point slot added.
  std::optional<Size> imageThumbnail_;
  double imageCentreShift_ = 0;
  double imageSlotPadding_ = 0;
  // The width the text in one piece was laid out in (0 until it is): its
  // lines may take less when the text is short.
  double textColumnWidth_ = 0;

  Rect faceIconRect_;
  Rect nicknameRect_;
  Rect msgContentRect_;
  Rect refMsgContentRect_;
  Rect refMsgBgRect_;
  Rect imageRect_;
  Rect videoRect_;
  Rect audioRect_;
  Rect audioIconRect_;
  Rect locationIconRect_;
  Rect mapRect_;
  Rect addressRect_;
  Rect postTimeRect_;
  Rect postOriginRect_;
  Rect refPostTimeRect_;
  Rect refPostOriginRect_;
  Rect refTimesRect_;
  Rect refreshButtonRect_;
  Rect retweetButtonRect_;
  Rect cellRect_;

 private:
  void plainWrap(double width, Point origin, bool withLocation, Point heightOrigin);
  void copyNestedParts(const NRMsgDetailedCellLayout& nested);
  double thumbnailWidthAllowed() const;
  void growRefBackgroundWhenTextOnly();
};
