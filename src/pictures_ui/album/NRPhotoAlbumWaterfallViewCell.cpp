/*
 * Shows one picture of a waterfall list on a bordered white card. The static helpers turn a
 * picture's size into a display size and a cell height, and layoutWithImageSize fits the nested
 * views to that size. setImageUrl starts a load: a cached picture goes straight to showImage, a
 * fetched one arrives through imageLoadFinish. imageRequestContext_ marks an outstanding request,
 * which a new URL, leaving the screen or destruction cancels.
 */
#include "pictures_ui/NRPhotoAlbumWaterfallViewCell.h"

#include "../common/TilePicture.h"

#include "foundation/NRUtils.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Renderer.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Rect;
using pf::gfx::Size;

// Height is scaled before width is overwritten, because the ratio needs the old width. A picture
// twice kPictureWidth wide and 600 tall comes out 300 tall; a narrower one keeps its size and is
// not enlarged.
Size NRPhotoAlbumWaterfallViewCell::getImageHeightWithoutClipFromCell(Size size) {
  if (size.width > kPictureWidth) {
    size.height = size.height * (kPictureWidth / size.width);
    size.width = kPictureWidth;
  }
  return size;
}

// Rewrites *size in place and returns true only when the scaled height had to be cut to
// kMaxPictureHeight. On false the size may still have been scaled down.
bool NRPhotoAlbumWaterfallViewCell::getImageHeightFromCell(Size* size) {
  if (!size) return false;
  *size = getImageHeightWithoutClipFromCell(*size);
  if (size->height <= kMaxPictureHeight) return false;
  size->height = kMaxPictureHeight;
  return true;
}

// The 40 covers the card's top offset of 10, the 10 above and below the picture inside it, and 10
// left under the card: a 300 tall picture gives a 320 tall card in a 340 tall cell.
double NRPhotoAlbumWaterfallViewCell::getCellHeight(Size picture) { return picture.height + 40; }

std::shared_ptr<NRPhotoAlbumWaterfallViewCell> NRPhotoAlbumWaterfallViewCell::create(std::string reuseIdentifier) {
  auto cell = std::make_shared<NRPhotoAlbumWaterfallViewCell>(std::move(reuseIdentifier));
  cell->setUp();
  return cell;
}

NRPhotoAlbumWaterfallViewCell::NRPhotoAlbumWaterfallViewCell(std::string reuseIdentifier)
    : NRWaterfallViewCell(std::move(reuseIdentifier)) {}

NRPhotoAlbumWaterfallViewCell::~NRPhotoAlbumWaterfallViewCell() {
  // The request was made under this raw address, so it has to go before the address stops being
  // valid.
  if (imageRequestContext_)
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), imageRequestContext_);
}

void NRPhotoAlbumWaterfallViewCell::setUp() {
  backgorundView_ = std::make_shared<pf::ui::View>(Rect(7.5, 10, 236, 0));
  backgorundView_->setBackgroundColor(pf::gfx::Color{1, 1, 1, 1});
  backgorundView_->layer()->setBorderColor(NRUtils::colorWithRGB(0xCECECE));
  backgorundView_->layer()->setBorderWidth(1);
  backgorundView_->setClipsToBounds(true);
  imageView_ = std::make_shared<pf::ui::ImageView>(Rect{});
  imageView_->setBackgroundColor(NRUtils::colorWithRGB(0xF1F1F1));
  imageView_->setContentMode(pf::ui::ContentMode::Top);
  imageView_->setClipsToBounds(true);
  imageBgView_ = std::make_shared<pf::ui::View>(Rect(10, 10, kPictureWidth, 0));
  imageBgView_->setBackgroundColor(std::nullopt);
  imageBgView_->addSubview(imageView_);
  backgorundView_->addSubview(imageBgView_);
  addSubview(backgorundView_);
  setClipsToBounds(true);
}

// Expects a size already reduced by the static helpers, since the width is used as it comes. The
// overlays come last because they are placed from the picture's frame.
void NRPhotoAlbumWaterfallViewCell::layoutWithImageSize(Size size) {
  const Rect card = backgorundView_->frame();
  backgorundView_->setFrame(Rect(card.minX(), card.minY(), card.width(), size.height + 2 * card.minY()));
  const Rect holder = imageBgView_->frame();
  imageBgView_->setFrame(Rect(holder.minX(), holder.minY(), holder.width(), size.height));
  // With isProductNeed_ set, the frame is left to setImageToImageView, which works from the loaded
  // picture.
  if (!isProductNeed_) {
    const double x = size.width < kPictureWidth ? (kPictureWidth - size.width) / 2 : 0;
    imageView_->setFrame(Rect(x, 0, size.width, size.height));
  }
  // The overlay is made on first need and dropped when the flag goes off, so a cell laid out again
  // keeps no stale marker.
  if (isClip_) {
    if (!clipView_) {
      clipView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed(kClipImage));
      imageView_->addSubview(clipView_);
    }
    const double h = clipView_->image() ? clipView_->image()->size().height : clipView_->frame().height();
    clipView_->setFrame(Rect(0, imageView_->frame().height() - h, kPictureWidth, h));
  } else if (clipView_) {
    clipView_->removeFromSuperview();
    clipView_.reset();
  }
  if (isGif_) {
    if (!gifTagView_) {
      gifTagView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed(kGifImage));
      imageView_->addSubview(gifTagView_);
    }
    const Size tag = gifTagView_->image() ? gifTagView_->image()->size() : gifTagView_->frame().size;
    // Two points in from the top right corner: a 30 wide tag on a 200 wide picture starts at 168.
    gifTagView_->setFrame(Rect(imageView_->frame().width() - tag.width - 2, 2, tag.width, tag.height));
  } else if (gifTagView_) {
    gifTagView_->removeFromSuperview();
    gifTagView_.reset();
  }
}

void NRPhotoAlbumWaterfallViewCell::cancelRequest() {
  if (!imageRequestContext_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), imageRequestContext_);
  imageRequestContext_.reset();
}

void NRPhotoAlbumWaterfallViewCell::setImageUrl(std::optional<std::string> url) {
  imageUrl_ = std::move(url);
  // The old request goes first, so that its late reply can't replace the new picture. Clearing the
  // view also leaves it blank for an absent or empty URL.
  cancelRequest();
  imageView_->setImage(nullptr);
  if (!imageUrl_ || imageUrl_->empty()) return;
  // A weak pointer lets the cell die while the request is pending.
  std::weak_ptr<NRPhotoAlbumWaterfallViewCell> weak =
      std::static_pointer_cast<NRPhotoAlbumWaterfallViewCell>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> cached;
  imageRequestContext_ = NRImagesManagerV2::sharedInstance()->getImage(
      &cached, imageUrl_, static_cast<int>(kPictureWidth), false, kImageType, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto cell = weak.lock()) cell->imageLoadFinish(n);
      });
  if (cached) {
    imageRequestContext_.reset();
    showImage(std::move(cached));
  }
}

void NRPhotoAlbumWaterfallViewCell::imageLoadFinish(const pf::core::Notification& n) {
  // The request is over whatever the outcome, so its context is released before the response is
  // checked.
  cancelRequest();
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  std::shared_ptr<const pf::gfx::Image> image = response->image();
  if (response->isGif() && response->gifPath() && !response->gifPath()->empty())
    image = NRImagesManagerV2::decodeGifFile(*response);
  showImage(std::move(image));
}

void NRPhotoAlbumWaterfallViewCell::showImage(std::shared_ptr<const pf::gfx::Image> image) {
  // The card shows the whole picture across its width (the picture view
  // draws it unscaled from its top, so a larger one would show a corner).
  image = pictures_ui::tilePictureOfWidth(std::move(image), kPictureWidth);
  if (!image) return;
  if (isProductNeed_)
    setImageToImageView(std::move(image));
  else
    imageView_->setImage(std::move(image));
}

// Fits the frame inside a box of kUnknownPictureSize and centres a smaller picture in it. If the
// box were 200 tall, a 120 tall picture would sit at y 40.
void NRPhotoAlbumWaterfallViewCell::setImageToImageView(std::shared_ptr<const pf::gfx::Image> image) {
  if (!image) return;
  imageView_->setFrame(Rect(0, 0, kUnknownPictureSize.width, kUnknownPictureSize.height));
  const Size size = image->size();
  if (size.width < kPictureWidth)
    imageView_->setFrame(Rect((kPictureWidth - size.width) / 2, 0, size.width, kUnknownPictureSize.height));
  if (size.height < kUnknownPictureSize.height) {
    const Rect f = imageView_->frame();
    imageView_->setFrame(Rect(f.minX(), (kUnknownPictureSize.height - size.height) / 2, f.width(), size.height));
  }
  imageView_->setImage(std::move(image));
}

// Adds up the origins of the nested views, which gives the picture's frame in the coordinates of
// the cell's parent.
Rect NRPhotoAlbumWaterfallViewCell::getImageViewFrame() const {
  const Rect cell = frame();
  const Rect card = backgorundView_->frame();
  const Rect holder = imageBgView_->frame();
  const Rect pic = imageView_->frame();
  return Rect(cell.minX() + card.minX() + holder.minX() + pic.minX(),
              cell.minY() + card.minY() + holder.minY() + pic.minY(), pic.width(), pic.height());
}

std::shared_ptr<pf::gfx::Image> NRPhotoAlbumWaterfallViewCell::getImageForAnimation() {
  // The clip overlay is a child of imageView_ and would be drawn into the snapshot; the GIF tag is
  // not hidden and stays in it.
  if (clipView_) clipView_->setHidden(true);
  auto image = pf::ui::Renderer::renderView(*imageView_);
  if (clipView_) clipView_->setHidden(false);
  return image;
}

void NRPhotoAlbumWaterfallViewCell::willUnloadInScreen() {
  NRWaterfallViewCell::willUnloadInScreen();
  cancelRequest();
}
