#pragma once
// Geometry of one timeline message view built on unit tables: the face
// picture, a head line for the nickname, the body (the text as a unit table,
// a thumbnail picture and a video thumbnail, the location line, and the
// referenced message below) and a bottom line. All rectangles are in points,
// relative to the view of the message (the content's to the body, the
// body's to the cell). Made and read on the main thread.
//
// L12 below is the line height of the 12-point system font, truncated.

#include <cstdint>
#include <memory>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"

class NRDataMsgRecord;
class NRUnitTable;

// The message text, its pictures and location line, and the referenced
// message with its own.
class NRMessageRecordContentData : public pf::core::Object {
 public:
  explicit NRMessageRecordContentData(std::shared_ptr<NRDataMsgRecord> record);
  static std::shared_ptr<NRMessageRecordContentData> initWithMsgRecord(std::shared_ptr<NRDataMsgRecord> record);
  ~NRMessageRecordContentData() override;

  const std::shared_ptr<NRDataMsgRecord>& dataMsgRecord() const { return record_; }
  const std::shared_ptr<NRUnitTable>& unitTable() const { return unitTable_; }
  const std::shared_ptr<NRUnitTable>& refUnitTable() const { return refUnitTable_; }
  std::int32_t viewWidth() const { return viewWidth_; }

  // Font sizes (16 and 15 at creation); each sets the line height of the
  // system font of that size.
  float msgFontSize() const { return msgFontSize_; }
  void setMsgFontSize(float size);
  float refMsgFontSize() const { return refMsgFontSize_; }
  void setRefMsgFontSize(float size);
  double msgLineHeight() const { return msgLineHeight_; }
  double refMsgLineHeight() const { return refMsgLineHeight_; }

  bool isShowGpsInfo() const { return showGps_; }
  void setIsShowGpsInfo(bool show) { showGps_ = show; }
  bool isShowImageAndVideo() const { return showImageAndVideo_; }
  bool showLargerImage() const { return largeImage_; }

  // Makes the unit tables for the width and lays out the message and the
  // referenced message.
  void layoutWithViewWidth(std::int32_t width, bool showLargerImage);
  // Shows or hides thumbnails and video; lays the parts out again (keeping
  // the unit tables) when the flag changes, and does nothing otherwise.
  void setIsShowImageAndVideo(bool show);

  const pf::gfx::Rect& unitTableRect() const { return unitTableRect_; }
  const pf::gfx::Rect& imageRect() const { return imageRect_; }
  const pf::gfx::Rect& videoRect() const { return videoRect_; }
  const pf::gfx::Rect& gpsIconRect() const { return gpsIconRect_; }
  const pf::gfx::Rect& gpsLabelRect() const { return gpsLabelRect_; }
  const pf::gfx::Rect& msgRect() const { return msgRect_; }
  const pf::gfx::Rect& refUnitTableRect() const { return refUnitTableRect_; }
  const pf::gfx::Rect& refImageRect() const { return refImageRect_; }
  const pf::gfx::Rect& refVideoRect() const { return refVideoRect_; }
  const pf::gfx::Rect& refGpsIconRect() const { return refGpsIconRect_; }
  const pf::gfx::Rect& refGpsLabelRect() const { return refGpsLabelRect_; }
  const pf::gfx::Rect& refMsgRect() const { return refMsgRect_; }
  pf::gfx::Size viewSize() const { return viewSize_; }

 private:
  void layoutUnitTableWithMsgWidth(std::int32_t width);
  void layoutMsgView();
  void layoutRefMsgView();

  std::shared_ptr<NRDataMsgRecord> record_;
  std::shared_ptr<NRUnitTable> unitTable_;
  std::shared_ptr<NRUnitTable> refUnitTable_;
  std::int32_t viewWidth_ = 0;
  float msgFontSize_ = 0;
  float refMsgFontSize_ = 0;
  double msgLineHeight_ = 0;
  double refMsgLineHeight_ = 0;
  bool largeImage_ = false;
  bool showImageAndVideo_ = true;
  bool showGps_ = true;
  pf::gfx::Rect unitTableRect_, imageRect_, videoRect_, gpsIconRect_, gpsLabelRect_, msgRect_;
  pf::gfx::Rect refUnitTableRect_, refImageRect_, refVideoRect_, refGpsIconRect_, refGpsLabelRect_, refMsgRect_;
  pf::gfx::Size viewSize_;
};

// The head line, the content and the bottom line of the body.
class NRMessageRecordCellData : public pf::core::Object {
 public:
  explicit NRMessageRecordCellData(std::shared_ptr<NRDataMsgRecord> record);
  static std::shared_ptr<NRMessageRecordCellData> initWithMsgRecord(std::shared_ptr<NRDataMsgRecord> record);
  ~NRMessageRecordCellData() override;

  const std::shared_ptr<NRDataMsgRecord>& dataMsgRecord() const { return record_; }
  const std::shared_ptr<NRMessageRecordContentData>& contentData() const { return contentData_; }
  std::int32_t viewWidth() const { return viewWidth_; }
  float nickNameFontSize() const { return nickNameFontSize_; }
  bool isShowGpsInfo() const { return showGps_; }
  void setIsShowGpsInfo(bool show) { showGps_ = show; }
  bool isShowImageAndVideo() const { return showImageAndVideo_; }

  void layoutWithViewWidth(std::int32_t width, float msgFontSize, float refMsgFontSize, bool showLargerImage);
  // Passes the flag to the content and places the content and the bottom
  // line again.
  void setIsShowImageAndVideo(bool show);

  const pf::gfx::Rect& headViewRect() const { return headViewRect_; }
  const pf::gfx::Rect& contentViewRect() const { return contentViewRect_; }
  const pf::gfx::Rect& buttomViewRect() const { return buttomViewRect_; }
  pf::gfx::Size viewSize() const { return viewSize_; }

 private:
  void placeContentAndBottom();

  std::shared_ptr<NRDataMsgRecord> record_;
  std::shared_ptr<NRMessageRecordContentData> contentData_;
  std::int32_t viewWidth_ = 0;
  float nickNameFontSize_ = 16;
  bool showImageAndVideo_ = true;
  bool showGps_ = true;
  pf::gfx::Rect headViewRect_, contentViewRect_, buttomViewRect_;
  pf::gfx::Size viewSize_;
};

// A whole timeline message: the face picture (when shown) and the body.
class NRMessageRecordLayout : public pf::core::Object {
 public:
  NRMessageRecordLayout(std::shared_ptr<NRDataMsgRecord> record, bool isShowFace);
  static std::shared_ptr<NRMessageRecordLayout> initWidthMsgRecord(std::shared_ptr<NRDataMsgRecord> record,
                                                                   bool isShowFace);
  ~NRMessageRecordLayout() override;

  const std::shared_ptr<NRDataMsgRecord>& msgRecord() const { return record_; }
  std::int32_t viewWidth() const { return viewWidth_; }
  bool isShowFace() const { return showFace_; }
  bool isShowGpsInfo() const { return showGps_; }
  void setIsShowGpsInfo(bool show) { showGps_ = show; }
  const std::shared_ptr<NRMessageRecordCellData>& cellData() const { return cellData_; }

  void layoutWithViewWidth(std::int32_t width, float msgFontSize, float refMsgFontSize, bool showLargerImage);
  // Shows or hides thumbnails and video and places the body again; does
  // nothing before the first layout.
  void setThumbnailIsShow(bool show);

  const pf::gfx::Rect& faceRect() const { return faceRect_; }
  const pf::gfx::Rect& cellRect() const { return cellRect_; }
  pf::gfx::Size viewSize() const { return viewSize_; }

 private:
  void placeCell();

  std::shared_ptr<NRDataMsgRecord> record_;
  std::int32_t viewWidth_ = 0;
  bool showFace_ = false;
  bool showGps_ = true;
  std::shared_ptr<NRMessageRecordCellData> cellData_;
  pf::gfx::Rect faceRect_, cellRect_;
  pf::gfx::Size viewSize_;
};
