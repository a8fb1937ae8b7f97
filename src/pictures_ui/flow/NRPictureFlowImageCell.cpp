/*
 * Shows one picture card of the waterfall list: a bordered card over a shadow view, with the
 * picture on top and a text view below it. The static size methods scale the picture and give the
 * cell height, and layoutSubviewsOfCell then applies those sizes to the views. setImageUrl starts
 * a request, and its answer reaches showImage either at once from the cache or later through
 * imageLoadFinish. isProductNeed_ decides who frames the picture: setImageToImageView when it is
 * set, layoutSubviewsOfCell otherwise. imageRequestContext_ is held only while a request is
 * pending.
 */
#include "pictures_ui/NRPictureFlowImageCell.h"

#include "../common/TilePicture.h"

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/BitmapContext.h"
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

// Shrinks to kPictureWidth in proportion and never enlarges: a picture twice that width and 600
// high becomes 300 high. The height must be computed first, since the ratio needs the old width.
void NRPictureFlowImageCell::getImageHeightWithoutClipFromCell(Size* size) {
  if (!size || size->width <= kPictureWidth) return;
  size->height = size->height * (kPictureWidth / size->width);
  size->width = kPictureWidth;
}

// True means the height was cut to kMaxPictureHeight; the width stays as scaled. A picture of
// exactly that height is not cut and gives false, as does a null size.
bool NRPictureFlowImageCell::getImageHeightFromCell(Size* size) {
  if (!size) return false;
  getImageHeightWithoutClipFromCell(size);
  if (size->height <= kMaxPictureHeight) return false;
  size->height = kMaxPictureHeight;
  return true;
}

// Must agree with layoutSubviewsOfCell. For a picture 200 high and a text 40 high this gives 288;
// there the card height is 273, and the shadow view, starting at y 15, ends at 288 too.
float NRPictureFlowImageCell::getCellHeight(Size picture, Size text) {
  return float(picture.height + 24 + 12 + text.height + 12);
}

// Cells must be made here: the constructor builds no views, and the other methods use them
// unchecked. setImageUrl also needs the shared ownership for shared_from_this.
std::shared_ptr<NRPictureFlowImageCell> NRPictureFlowImageCell::create(std::string reuseIdentifier) {
  auto cell = std::make_shared<NRPictureFlowImageCell>(std::move(reuseIdentifier));
  cell->setUp();
  return cell;
}

NRPictureFlowImageCell::NRPictureFlowImageCell(std::string reuseIdentifier)
    : NRWaterfallViewCell(std::move(reuseIdentifier)) {}

NRPictureFlowImageCell::~NRPictureFlowImageCell() {
  if (imageRequestContext_)
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), imageRequestContext_);
}

void NRPictureFlowImageCell::setUp() {
  backgorundView_ = std::make_shared<pf::ui::View>(Rect(7.5, 14, 236, 0));
  backgorundView_->setBackgroundColor(pf::gfx::Color{1, 1, 1, 1});
  backgorundView_->layer()->setBorderWidth(1);
  backgorundView_->layer()->setBorderColor(NRUtils::colorWithRGB(0xCECECE));
  // Added before the card, so it lies behind it. Being one point lower and one point wider on
  // either side, it shows as a thin edge at the left, right and bottom.
  maskView_ = std::make_shared<pf::ui::View>(Rect(6.5, 15, 238, 0));
  maskView_->setBackgroundColor(NRUtils::colorWithRGB(0xDFDFDF));
  addSubview(maskView_);
  imageView_ = std::make_shared<pf::ui::ImageView>(Rect{});
  imageView_->setBackgroundColor(NRUtils::colorWithRGB(0xF1F1F1));
  imageView_->setContentMode(pf::ui::ContentMode::Top);
  imageView_->setClipsToBounds(true);
  addSubview(backgorundView_);
  imageBgView_ = std::make_shared<pf::ui::View>(Rect(10, 9, 216, 0));
  imageBgView_->addSubview(imageView_);
  backgorundView_->addSubview(imageBgView_);
  backgorundView_->setClipsToBounds(true);
  setClipsToBounds(true);
}

void NRPictureFlowImageCell::cancelRequest() {
  if (!imageRequestContext_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), imageRequestContext_);
  imageRequestContext_.reset();
}

void NRPictureFlowImageCell::showImage(std::shared_ptr<const pf::gfx::Image> image) {
  // The card shows the whole picture across its width (the picture view
  // draws it unscaled from its top, so a larger one would show a corner).
  image = pictures_ui::tilePictureOfWidth(std::move(image), kPictureWidth);
  // In product mode a null picture is passed on too, because setImageToImageView still resets the
  // frame for it. Otherwise null leaves the image view as it is.
  if (isProductNeed_)
    setImageToImageView(std::move(image));
  else if (image)
    imageView_->setImage(std::move(image));
}

void NRPictureFlowImageCell::setImageUrl(std::optional<std::string> url) {
  cancelRequest();
  imageUrl_ = std::move(url);
  imageView_->setImage(nullptr);
  if (!imageUrl_ || imageUrl_->empty()) return;
  // The callback holds the cell weakly, so a pending request does not keep it alive, and an answer
  // after its destruction does nothing.
  std::weak_ptr<NRPictureFlowImageCell> weak =
      std::static_pointer_cast<NRPictureFlowImageCell>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> cached;
  imageRequestContext_ = NRImagesManagerV2::sharedInstance()->getImage(
      &cached, imageUrl_, static_cast<int>(kPictureWidth), false, kImageType, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto cell = weak.lock()) cell->imageLoadFinish(n);
      });
  // A cache hit leaves nothing to cancel, so the context is dropped before the picture is shown.
  if (cached) imageRequestContext_.reset();
  showImage(cached);
}

void NRPictureFlowImageCell::imageLoadFinish(const pf::core::Notification& n) {
  cancelRequest();
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  std::shared_ptr<const pf::gfx::Image> image = response->image();
  // For a GIF with a file path the decoded file replaces the response's image; if decoding gives
  // null, the cell stays without a picture.
  if (response->isGif() && response->gifPath() && !response->gifPath()->empty())
    image = NRImagesManagerV2::decodeGifFile(*response);
  if (!image) return;
  showImage(std::move(image));
}

// Product mode uses a fixed box of kUnknownPictureSize. A picture 16 points narrower than
// kPictureWidth starts at x 8, and only such a narrow picture is also centred vertically when it
// is shorter than the box.
void NRPictureFlowImageCell::setImageToImageView(std::shared_ptr<const pf::gfx::Image> image) {
  imageView_->setFrame(Rect(0, 0, kUnknownPictureSize.width, kUnknownPictureSize.height));
  if (!image) return;
  const Size size = image->size();
  if (size.width < kPictureWidth) {
    imageView_->setFrame(Rect((kPictureWidth - size.width) / 2, 0, size.width, kUnknownPictureSize.height));
    if (size.height < kUnknownPictureSize.height) {
      const Rect f = imageView_->frame();
      imageView_->setFrame(Rect(f.minX(), (kUnknownPictureSize.height - size.height) / 2, f.width(), size.height));
    }
  }
  imageView_->setImage(std::move(image));
}

// The order matters: the text is placed from the new bottom of imageBgView_, and the GIF mark and
// clip strip are placed from the new imageView_ frame.
void NRPictureFlowImageCell::layoutSubviewsOfCell(Size picture, Size text) {
  const Rect frame = imageBgView_->frame();
  imageBgView_->setFrame(Rect(frame.minX(), frame.minY(), frame.width(), picture.height));
  if (!isProductNeed_) {
    const double x = picture.width < kPictureWidth ? (kPictureWidth - picture.width) / 2 : 0;
    imageView_->setFrame(Rect(x, 0, picture.width, picture.height));
  }
  if (textView_) textView_->setFrame(Rect(9, imageBgView_->frame().maxY() + 12, 216, text.height));
  const double cardHeight = 9 + picture.height + 12 + text.height + 12;
  const Rect card = backgorundView_->frame();
  backgorundView_->setFrame(Rect(card.minX(), card.minY(), card.width(), cardHeight));
  const Rect shadow = maskView_->frame();
  maskView_->setFrame(Rect(shadow.minX(), shadow.minY(), shadow.width(), cardHeight));
  resetGifLabel();
  if (!isProductNeed_) resetClipView();
  removeAnimationForSubviews();
}

void NRPictureFlowImageCell::setTextView(std::shared_ptr<pf::ui::View> view) {
  if (textView_ && textView_ != view) textView_->removeFromSuperview();
  textView_ = std::move(view);
  if (textView_) backgorundView_->addSubview(textView_);
}

// Adds up the origins of the nested views, giving the picture's frame in the coordinates of the
// cell's superview. With the offsets from setUp, the picture box starts at (17.5, 23) within the
// cell.
Rect NRPictureFlowImageCell::getImageViewFrame() const {
  const Rect cell = frame();
  const Rect card = backgorundView_->frame();
  const Rect box = imageBgView_->frame();
  const Rect pic = imageView_->frame();
  return Rect(cell.minX() + card.minX() + box.minX() + pic.minX(), cell.minY() + card.minY() + box.minY() + pic.minY(),
              pic.width(), pic.height());
}

// The clip strip is a subview of the picture view, so it is hidden while rendering and shown again
// afterwards.
std::shared_ptr<pf::gfx::Image> NRPictureFlowImageCell::getImageOfImageView() {
  if (isClip_ && clipView_) clipView_->setHidden(true);
  auto image = pf::ui::Renderer::renderView(*imageView_);
  if (isClip_ && clipView_) clipView_->setHidden(false);
  return image;
}

void NRPictureFlowImageCell::resetClipView() {
  if (isClip_) {
    if (clipView_) return;
    clipView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed(kClipImage));
    const double h = clipView_->frame().height();
    clipView_->setFrame(Rect(0, imageView_->frame().height() - h, kPictureWidth, h));
    imageView_->addSubview(clipView_);
  } else if (clipView_) {
    clipView_->removeFromSuperview();
    clipView_.reset();
  }
}

// The message's own picture decides; the referenced message is looked at only when the message has
// none. On a picture 200 wide, a mark 30 wide goes to x 168, two points from the right edge.
void NRPictureFlowImageCell::resetGifLabel() {
  const NRDataMsgRecord* source = nullptr;
  if (dataMsgRecord_ && dataMsgRecord_->picInf())
    source = dataMsgRecord_.get();
  else if (dataMsgRecord_ && dataMsgRecord_->refMsgRecord() && dataMsgRecord_->refMsgRecord()->picInf())
    source = dataMsgRecord_->refMsgRecord().get();
  if (source && source->subCntType() == 1) {
    if (!gifTagView_) gifTagView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed(kGifImage));
    const Size mark = gifTagView_->frame().size;
    gifTagView_->setFrame(Rect(imageView_->frame().width() - mark.width - 2, 2, mark.width, mark.height));
    if (gifTagView_->superview().get() != imageView_.get()) imageView_->addSubview(gifTagView_);
  } else if (gifTagView_) {
    gifTagView_->removeFromSuperview();
    gifTagView_.reset();
  }
}

// Drops animations left on the layers so that the new frames take effect at once; views not
// created yet are skipped.
void NRPictureFlowImageCell::removeAnimationForSubviews() {
  for (const auto& v : {std::shared_ptr<pf::ui::View>(imageView_), std::shared_ptr<pf::ui::View>(gifTagView_), textView_,
                        backgorundView_, imageBgView_, maskView_, std::shared_ptr<pf::ui::View>(clipView_)})
    if (v) v->layer()->removeAllAnimations();
}

void NRPictureFlowImageCell::willUnloadInScreen() {
  NRWaterfallViewCell::willUnloadInScreen();
  dataMsgRecord_.reset();
  cancelRequest();
}
