#pragma once
// The picture card of a photo album: a white card with a grey border holding
// one picture scaled to the column width (216), with a marker when the
// picture was cut off at the bottom and a tag on animated pictures. The
// picture is fetched through the shared image manager; a card holds at most
// one pending request, cancelled by a new address, by the reuse pool and on
// disposal.

#include <memory>
#include <optional>
#include <string>

#include "pictures_ui/NRWaterfallViewCell.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ImageView;
}

class NRPhotoAlbumWaterfallViewCell : public NRWaterfallViewCell {
 public:
  static constexpr double kPictureWidth = 216;
  static constexpr double kMaxPictureHeight = 706;
  static constexpr pf::gfx::Size kUnknownPictureSize{216, 160};
  static constexpr int kImageType = 10;
  static constexpr const char* kClipImage = "pelto_pickd_xiangqing_pic_down.png";
  static constexpr const char* kGifImage = "t_pelto_md_icon_gif.png";

  // Scales a wider picture to 216 wide and cuts its height to 706; returns
  // whether it was cut.
  static bool getImageHeightFromCell(pf::gfx::Size* size);
  static pf::gfx::Size getImageHeightWithoutClipFromCell(pf::gfx::Size size);
  // Picture height + 40.
  static double getCellHeight(pf::gfx::Size picture);

  static std::shared_ptr<NRPhotoAlbumWaterfallViewCell> create(std::string reuseIdentifier);
  explicit NRPhotoAlbumWaterfallViewCell(std::string reuseIdentifier);  // use create()
  ~NRPhotoAlbumWaterfallViewCell() override;

  bool isProductNeed() const { return isProductNeed_; }
  void setIsProductNeed(bool v) { isProductNeed_ = v; }
  bool isClip() const { return isClip_; }
  void setIsClip(bool v) { isClip_ = v; }
  bool isGif() const { return isGif_; }
  void setIsGif(bool v) { isGif_ = v; }
  void layoutWithImageSize(pf::gfx::Size size);

  const std::optional<std::string>& imageUrl() const { return imageUrl_; }
  // Cancels a pending request, empties the picture and asks for the new one.
  void setImageUrl(std::optional<std::string> url);
  void imageLoadFinish(const pf::core::Notification& n);
  void setImageToImageView(std::shared_ptr<const pf::gfx::Image> image);
  bool hasPendingRequest() const { return imageRequestContext_.has_value(); }

  // The picture's rectangle in the list's content.
  pf::gfx::Rect getImageViewFrame() const;
  // The picture as shown, without the cut-off marker.
  std::shared_ptr<pf::gfx::Image> getImageForAnimation();
  void willUnloadInScreen() override;

  const std::shared_ptr<pf::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<pf::ui::View>& cardView() const { return backgorundView_; }
  const std::shared_ptr<pf::ui::View>& pictureHolder() const { return imageBgView_; }
  const std::shared_ptr<pf::ui::ImageView>& clipView() const { return clipView_; }
  const std::shared_ptr<pf::ui::ImageView>& gifTagView() const { return gifTagView_; }

 private:
  void setUp();
  void cancelRequest();
  void showImage(std::shared_ptr<const pf::gfx::Image> image);

  bool isProductNeed_ = false;
  bool isClip_ = false;
  bool isGif_ = false;
  std::optional<std::string> imageUrl_;
  std::optional<std::string> imageRequestContext_;
  std::shared_ptr<pf::ui::ImageView> imageView_;
  std::shared_ptr<pf::ui::View> backgorundView_;
  std::shared_ptr<pf::ui::View> imageBgView_;
  std::shared_ptr<pf::ui::ImageView> clipView_;
  std::shared_ptr<pf::ui::ImageView> gifTagView_;
};
