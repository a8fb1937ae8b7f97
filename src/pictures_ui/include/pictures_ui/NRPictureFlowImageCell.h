#pragma once
// One picture item of the picture-blog waterfall: the picture at the top of
// a white card with a grey border and a shadow line, a GIF mark, a marker
// when the picture is clipped, and the text block under it. The picture is
// fetched through the shared image manager at the waterfall's size; the
// class operations size pictures and cells.

#include <memory>
#include <optional>
#include <string>

#include "pictures_ui/NRWaterfallViewCell.h"

class NRDataMsgRecord;
namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ImageView;
}

class NRPictureFlowImageCell : public NRWaterfallViewCell {
 public:
  static constexpr double kPictureWidth = 216;
  static constexpr double kMaxPictureHeight = 706;
  // A picture whose size the server did not send is shown in this box.
  static constexpr pf::gfx::Size kUnknownPictureSize{216, 160};
  static constexpr int kImageType = 10;
  static constexpr const char* kClipImage = "pelto_pickd_xiangqing_pic_down.png";
  static constexpr const char* kGifImage = "t_pelto_md_icon_gif.png";

  // Scales a wider picture to the column width (never enlarging) and clips its
  // height to 706; returns whether it clipped.
  static bool getImageHeightFromCell(pf::gfx::Size* size);
  // The same scaling without the clip.
  static void getImageHeightWithoutClipFromCell(pf::gfx::Size* size);
  // Picture height + 24 + 12 + text height + 12.
  static float getCellHeight(pf::gfx::Size picture, pf::gfx::Size text);

  static std::shared_ptr<NRPictureFlowImageCell> create(std::string reuseIdentifier);
  explicit NRPictureFlowImageCell(std::string reuseIdentifier);  // use create()
  ~NRPictureFlowImageCell() override;

  const std::shared_ptr<pf::ui::ImageView>& imageView() const { return imageView_; }
  bool isClip() const { return isClip_; }
  void setIsClip(bool v) { isClip_ = v; }
  bool isProductNeed() const { return isProductNeed_; }
  void setIsProductNeed(bool v) { isProductNeed_ = v; }
  const std::shared_ptr<NRDataMsgRecord>& dataMsgRecord() const { return dataMsgRecord_; }
  void setDataMsgRecord(std::shared_ptr<NRDataMsgRecord> r) { dataMsgRecord_ = std::move(r); }
  const std::optional<std::string>& imageRequestContext() const { return imageRequestContext_; }
  const std::shared_ptr<pf::ui::View>& textView() const { return textView_; }
  void setTextView(std::shared_ptr<pf::ui::View> view);
  const std::optional<std::string>& imageUrl() const { return imageUrl_; }
  // Cancels a running request and asks for the picture.
  void setImageUrl(std::optional<std::string> url);
  void imageLoadFinish(const pf::core::Notification& n);
  // Fits a picture of unknown size into the 216 x 160 box.
  void setImageToImageView(std::shared_ptr<const pf::gfx::Image> image);
  void layoutSubviewsOfCell(pf::gfx::Size picture, pf::gfx::Size text);
  // The picture view's frame in the waterfall's content.
  pf::gfx::Rect getImageViewFrame() const;
  // The picture as shown, without the clip marker.
  std::shared_ptr<pf::gfx::Image> getImageOfImageView();
  void resetClipView();
  void resetGifLabel();
  void removeAnimationForSubviews();
  void willUnloadInScreen() override;

  const std::shared_ptr<pf::ui::View>& cardView() const { return backgorundView_; }
  const std::shared_ptr<pf::ui::View>& pictureFrameView() const { return imageBgView_; }
  const std::shared_ptr<pf::ui::View>& shadowView() const { return maskView_; }
  const std::shared_ptr<pf::ui::ImageView>& clipView() const { return clipView_; }
  const std::shared_ptr<pf::ui::ImageView>& gifTagView() const { return gifTagView_; }

 private:
  void setUp();
  void cancelRequest();
  void showImage(std::shared_ptr<const pf::gfx::Image> image);

  std::optional<std::string> imageRequestContext_;
  std::shared_ptr<NRDataMsgRecord> dataMsgRecord_;
  std::optional<std::string> imageUrl_;
  std::shared_ptr<pf::ui::ImageView> imageView_;
  std::shared_ptr<pf::ui::ImageView> gifTagView_;
  std::shared_ptr<pf::ui::View> textView_;
  std::shared_ptr<pf::ui::View> backgorundView_;
  std::shared_ptr<pf::ui::View> imageBgView_;
  std::shared_ptr<pf::ui::View> maskView_;
  std::shared_ptr<pf::ui::ImageView> clipView_;
  bool isClip_ = false;
  bool isProductNeed_ = false;
};
