/*
 * Serves as one page of the picture pager, either a picture that is fetched, shown, zoomed and
 * tapped, or the load-more page with a spinner. The role is fixed by the create function and
 * recognised by which subviews exist: activityView_ marks the load-more page. For a picture,
 * loadRawImage asks the image manager, the answer ends in setRawImage, showAnimatedGif or
 * showLoadFailure, and layoutSubviews places the result from loadFinish_ and isLoadImageSuccess_.
 * originMinScale_, the scale at which the picture fits, is the reference for zooming and closing.
 * The pager must call detach() before it drops a page.
 */
#include "pictures_ui/NRScrollImageView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../common/PictureGeometry.h"
#include "foundation/NRImageOps.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Application.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/ProgressView.h"
#include "pf/ui/Touch.h"
#include "pictures/NRGifManager.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

constexpr double kMiB = 1048576.0;
// The methods that place the failure picture repeat 255 and 215 as plain numbers, so a change here
// has to be made there as well.
const Size kFailureSize{255, 215};

using pf::core::localized;

// Four flexible margins share out a change of size evenly, which keeps a centred view in the
// centre.
constexpr unsigned kFlexibleMargins = pf::ui::kAutoresizingFlexibleLeftMargin |
                                      pf::ui::kAutoresizingFlexibleRightMargin |
                                      pf::ui::kAutoresizingFlexibleTopMargin |
                                      pf::ui::kAutoresizingFlexibleBottomMargin;

}  // namespace

NRScrollImageView::NRScrollImageView(const Rect& frame) : pf::ui::ScrollView(frame) {}

// Setup is a second step because it uses me(), which needs a shared_ptr to own the page already.
// Loading is not started; the caller does that with loadRawImage.
std::shared_ptr<NRScrollImageView> NRScrollImageView::create(const Rect& frame, const std::optional<std::string>& url,
                                                             const Rect& imageRc, int imageType,
                                                             std::shared_ptr<const pf::gfx::Image> defaultImage,
                                                             std::weak_ptr<NRScrollerImageDelegate> delegate) {
  auto page = std::make_shared<NRScrollImageView>(frame);
  page->setupPicturePage(url, imageRc, imageType, std::move(defaultImage), std::move(delegate));
  return page;
}

// Takes no delegate: a tap on this page's failure picture is announced through
// kGetMoreNotification instead.
std::shared_ptr<NRScrollImageView> NRScrollImageView::createLoadMore(const Rect& frame) {
  auto page = std::make_shared<NRScrollImageView>(frame);
  page->setupLoadMorePage();
  return page;
}

NRScrollImageView::~NRScrollImageView() {
  if (singleTapTimer_) singleTapTimer_->invalidate();
  // cancelRequest() cannot be used here because it calls me(), which fails during destruction; the
  // raw address names the target instead.
  if (imageRequestContext_)
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), imageRequestContext_);
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (gifPath_ && gifView_) NRGifManager::shareInstance()->cancelDecodeGif(*gifPath_, gifView_);
}

std::shared_ptr<NRScrollImageView> NRScrollImageView::me() {
  return std::static_pointer_cast<NRScrollImageView>(shared_from_this());
}

// Follows the status bar and not the page's own bounds.
bool NRScrollImageView::isPortrait() const {
  return !pictures_ui::isLandscape(pf::ui::Application::sharedApplication().statusBarOrientation());
}

void NRScrollImageView::setupPicturePage(const std::optional<std::string>& url, const Rect& imageRc, int imageType,
                                         std::shared_ptr<const pf::gfx::Image> defaultImage,
                                         std::weak_ptr<NRScrollerImageDelegate> delegate) {
  multipleTouches_ = false;
  twoFingerTapIsPossible_ = true;
  scrollerDelegate_ = std::move(delegate);
  imageRect_ = imageRc;
  imageType_ = imageType;
  const Size page = bounds().size;
  // Starts at the size of the thumbnail it was opened from, centred, so that the full picture can
  // grow out of it.
  rawImageView_ = std::make_shared<pf::ui::ImageView>(Rect(Point{}, imageRc.size));
  rawImageView_->setCenter(Point{page.width / 2, page.height / 2});
  if (defaultImage) {
    rawImageView_->setImage(defaultImage);
    // Chooses between growing from the thumbnail and fading in when setRawImage runs.
    isHaveDefaultImage_ = true;
  }
  addSubview(rawImageView_);
  setDelegate(std::static_pointer_cast<pf::ui::ScrollViewDelegate>(me()));
  setBouncesZoom(true);
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  setDecelerationRate(pf::ui::kScrollViewDecelerationRateFast);
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  setBackgroundColor(std::nullopt);

  progressViewLabel_ = std::make_shared<pf::ui::Label>(Rect(0, 0, page.width, 20));
  progressViewLabel_->setTextColor(Color{1, 1, 1, 1});
  progressViewLabel_->setBackgroundColor(std::nullopt);
  progressViewLabel_->setShadowColor(Color{0, 0, 0, 1});
  progressViewLabel_->setShadowOffset(Size{0, 1});
  progressViewLabel_->setFont(pf::gfx::Font::systemFont(16));
  progressViewLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  progressViewLabel_->setText(localized("str_rawImage_loading"));
  // Label and bar stay hidden until loadRawImage knows that the picture has to be fetched, so a
  // cached picture shows no flash of progress.
  progressViewLabel_->setHidden(true);
  addSubview(progressViewLabel_);
  progressView_ = std::make_shared<pf::ui::ProgressView>(Rect(0, 0, 150, 20));
  progressView_->setProgress(0);
  progressView_->setHidden(true);
  addSubview(progressView_);
  if (url) imageUrl_ = url;
  // True before anything has loaded, so that layoutSubviews places the loading text and a tap does
  // not count as a request to reload.
  isLoadImageSuccess_ = true;
}

// Leaves rawImageView_ null, which is what makes the picture methods return early on this page.
void NRScrollImageView::setupLoadMorePage() {
  setBackgroundColor(std::nullopt);
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  const Size page = bounds().size;
  activityView_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::White);
  activityView_->setCenter(Point{page.width / 2, page.height / 2});
  activityView_->setAutoresizingMask(kFlexibleMargins);
  addSubview(activityView_);
  // The text starts 30 points below the top of the spinner: on a page 1024 high with a spinner 20
  // high that is 502 + 30 = 532.
  getMoreLabel_ = std::make_shared<pf::ui::Label>(
      Rect(0, (page.height - activityView_->frame().size.height) / 2 + 30, page.width, 20));
  getMoreLabel_->setFont(pf::gfx::Font::boldSystemFont(16));
  getMoreLabel_->setTextColor(Color{1, 1, 1, 1});
  getMoreLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  getMoreLabel_->setBackgroundColor(std::nullopt);
  getMoreLabel_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  getMoreLabel_->setText(localized("str_rawImage_load_waiting"));
  addSubview(getMoreLabel_);
}

// ---- Downloading ----------------------------------------------------------------

void NRScrollImageView::cancelRequest() {
  // Makes the call harmless when nothing is running, so it can be used before each new attempt.
  if (!imageRequestContext_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(me(), imageRequestContext_);
  imageRequestContext_.reset();
}

// Starts or restarts the download. A page that already has its picture returns at once; a failed
// one does not set loadFinish_ and can try again.
void NRScrollImageView::loadRawImage() {
  if (loadFinish_) return;
  if (!imageUrl_ || imageUrl_->empty()) {
    // A picture page whose message has no picture: there is nothing to
    // fetch, and the page says so instead of staying blank.
    if (!progressViewLabel_) return;
    cancelRequest();
    showLoadFailure();
    setNeedsLayout();
    if (auto d = scrollerDelegate()) d->imageLoadFinished(*this);
    return;
  }
  // Drops a request still running from an earlier attempt, so its bytes and answer do not mix with
  // the new one.
  cancelRequest();
  // Every attempt counts its own bytes.
  recvDataLen_ = 0;
  std::weak_ptr<NRScrollImageView> weak = me();
  std::shared_ptr<pf::gfx::Image> cached;
  // A picture at hand is returned through cached during the call, otherwise the two blocks report
  // later. They hold the page weakly so that a pending request does not keep it alive.
  imageRequestContext_ = NRImagesManagerV2::sharedInstance()->getImage(
      &cached, imageUrl_, kRequestSize, false, imageType_, me(),
      [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->imageLoadFinish(n);
      },
      [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->imageProgressNotify(n);
      });
  if (cached) {
    // The picture is already here, so there is nothing left to cancel.
    imageRequestContext_.reset();
    setRawImage(resetImageOrientation(cached));
    if (auto d = scrollerDelegate()) d->imageLoadFinished(*this);
    return;
  }
  if (progressView_) progressView_->setHidden(false);
  if (progressViewLabel_) progressViewLabel_->setHidden(false);
  setNeedsLayout();
}

// With no known total only the received amount is shown: 512000 bytes give 500.00KB and 1572864
// give 1.50MB. With a total, both numbers share the unit chosen by the total, so 1048576 of
// 2097152 reads 1.00MB/2.00MB.
std::string NRScrollImageView::progressText(double received, double total) {
  char text[64];
  if (total <= 0) {
    const double kb = received / 1024;
    if (kb >= 1024)
      std::snprintf(text, sizeof text, "%.2fMB", received / kMiB);
    else
      std::snprintf(text, sizeof text, "%.2fKB", kb);
  } else {
    // More bytes than announced are shown as 99 percent, so the text does not pass its own total.
    if (received > total) received = total * 0.99;
    if (total > kMiB)
      std::snprintf(text, sizeof text, "%.2fMB/%.2fMB", received / kMiB, total / kMiB);
    else
      std::snprintf(text, sizeof text, "%.2fKB/%.2fKB", received / 1024, total / 1024);
  }
  return text;
}

void NRScrollImageView::imageProgressNotify(const pf::core::Notification& n) {
  if (!n.object.dictionary()) return;
  // The length in the notification is added up as one piece, which is why loadRawImage has to
  // reset the sum for each attempt.
  recvDataLen_ += double(n.object[kKeyForReturnCurrentLength].toInt64());
  const double total = double(n.object[kKeyForReturnTotalLength].toInt64());
  if (total <= 0) {
    if (progressViewLabel_) progressViewLabel_->setText(progressText(recvDataLen_, total));
    // Without a total there is no fraction to draw, so the bar goes and just the text counts on.
    if (progressView_) progressView_->setHidden(true);
    return;
  }
  // With a total of 1000 and 1200 received this gives 990, and the bar stands at 0.99.
  const double received = recvDataLen_ > total ? total * 0.99 : recvDataLen_;
  if (progressViewLabel_ && !progressViewLabel_->isHidden())
    progressViewLabel_->setText(progressText(received, total));
  if (progressView_ && !progressView_->isHidden()) progressView_->setProgress(std::min(1.0, received / total));
}

void NRScrollImageView::imageLoadFinish(const pf::core::Notification& n) {
  // The delegate called below may drop the page, so it is held until the end.
  auto keep = me();
  cancelRequest();
  auto response = n.object.objectAs<NRGetImageResponse>();
  // Failure is a missing response or either of its two error codes being set; an answer that
  // carries no picture joins them below.
  bool failed = !response || response->ret() != 0 || response->commomErrorType() != 0;
  if (!failed) {
    // Needs a file path because the animation is decoded from disk; a GIF answer without one falls
    // back to its still image.
    if (response->isGif() && response->gifPath() && !response->gifPath()->empty())
      showAnimatedGif(*response->gifPath());
    else if (response->image())
      setRawImage(resetImageOrientation(response->image()));
    else
      failed = true;  // an answer without a picture
  }
  if (failed) {
    showLoadFailure();
  } else {
    isLoadImageSuccess_ = true;
    if (progressViewLabel_) progressViewLabel_->setHidden(true);
  }
  setNeedsLayout();
  // Called after the flags are set, because the pager reads loadFinish and isLoadImageSuccess to
  // decide on its save button.
  if (auto d = scrollerDelegate()) d->imageLoadFinished(*this);
  if (progressView_) progressView_->setHidden(true);
}

void NRScrollImageView::showLoadFailure() {
  const Size page = bounds().size;
  if (progressViewLabel_) progressViewLabel_->setHidden(false);
  if (rawImageView_) {
    // Zooming works through the transform, so it is reset first; otherwise the failure picture
    // would be drawn at the old scale.
    rawImageView_->setTransform(pf::gfx::AffineTransform::identity());
    rawImageView_->setImage(pf::gfx::imageNamed(kFailureImage));
    rawImageView_->setBounds(Rect(Point{}, kFailureSize));
    // The corner is rounded and not the centre, so the odd-sized picture lies on whole points: on
    // a page 768 wide (768 - 255) / 2 = 256.5 becomes 257 and the centre 384.5.
    rawImageView_->setCenter(
        Point{std::round((page.width - 255) / 2) + 255 / 2.0, std::round((page.height - 215) / 2) + 215 / 2.0});
  }
  if (progressViewLabel_) {
    progressViewLabel_->setFrame(Rect(0, std::round((page.height - 215) / 2 + 215), page.width, 20));
    progressViewLabel_->setText(localized("str_rawImage_loadfail"));
  }
  isLoadImageSuccess_ = false;
}

std::shared_ptr<const pf::gfx::Image> NRScrollImageView::resetImageOrientation(
    const std::shared_ptr<const pf::gfx::Image>& image) {
  // An upright picture is passed on as it is, which saves the conversion.
  if (!image || image->orientation() == pf::gfx::ImageOrientation::Up) return image;
  return NRImageOps::imageWithZeroExif(image);
}

// ---- Showing ----------------------------------------------------------------------

void NRScrollImageView::setImageFitScreen(Size size) {
  // An empty size would divide by zero; the scales then keep their earlier values.
  if (size.width <= 0 || size.height <= 0) return;
  const Size page = bounds().size;
  const double k = isPortrait() ? 4 : 3;
  const bool isLong = size.height >= k * size.width;
  const double fit = isLong ? std::min(1.0, page.width / size.width)
                            : std::min({1.0, page.width / size.width, page.height / size.height});
  setMaximumZoomScale(std::max(2.0, 2 * fit));
  // Far below the fit scale on purpose: a pinch has to be able to go under it for
  // scrollViewDidEndZooming to close the pager.
  setMinimumZoomScale(0.1);
  originMinScale_ = fit;
  if (isLong) scrollImageToTop();
}

void NRScrollImageView::scrollImageToTop() {
  if (rawImageView_) setContentOffset(Point{rawImageView_->frame().origin.x, 0});
}

// For zooms made by code: while the flag is set, the begin and end callbacks return at once, so
// such a zoom does not report touches or close the pager. scrollViewDidZoom still runs.
void NRScrollImageView::zoomQuietly(double scale) {
  quietZoom_ = true;
  setZoomScale(scale);
  quietZoom_ = false;
}

void NRScrollImageView::zoomToRectQuietly(const Rect& rect) {
  quietZoom_ = true;
  zoomToRect(rect, true);
  quietZoom_ = false;
}

// The border is a child of the picture view and so scales and moves with it. It reaches 9 points
// out on each side: a picture of 300 by 200 gets a border of 318 by 218.
void NRScrollImageView::attachFrame(Size picture) {
  if (!rawImageView_) return;
  if (!imageBkg_) {
    auto frame = pf::gfx::imageNamed(kFrameImage);
    imageBkg_ = std::make_shared<pf::ui::ImageView>(frame ? frame->stretchableImage(27, 27) : nullptr);
  }
  imageBkg_->setFrame(Rect(-9, -9, picture.width + 18, picture.height + 18));
  rawImageView_->insertSubviewAt(imageBkg_, 0);
}

// Shows a still picture at its fit scale, growing out of the thumbnail when there was a default
// picture and fading in otherwise. The view's bounds take the picture's own size and the zoom
// scale does the fitting, so zoom 1 means actual size.
void NRScrollImageView::setRawImage(const std::shared_ptr<const pf::gfx::Image>& image) {
  if (!image || !rawImageView_) return;
  const Size size = image->size();
  const Size page = bounds().size;
  // Comes first because the zooms below use the originMinScale_ it computes.
  setImageFitScreen(size);
  const bool isLong = size.height >= (isPortrait() ? 4 : 3) * size.width;
  auto view = rawImageView_;
  // Set before the animation, since layoutSubviews runs inside it and would otherwise place the
  // picture as if it were still loading.
  loadFinish_ = true;
  if (isHaveDefaultImage_) {
    rawImageView_->setTransform(pf::gfx::AffineTransform::identity());
    rawImageView_->setFrame(Rect(Point{}, imageRect_.size));
    rawImageView_->setImage(image);
    std::weak_ptr<NRScrollImageView> weak = me();
    pf::ui::View::animateWithDuration(
        0.5, 0, pf::ui::kAnimationOptionBeginFromCurrentState,
        [&] {
          view->setBounds(Rect(Point{}, size));
          view->setCenter(Point{page.width / 2, page.height / 2});
          zoomQuietly(originMinScale_);
          setNeedsLayout();
          layoutIfNeeded();
        },
        [weak](bool) {
          // The border is added only when the growth is over, as it is sized from the final
          // bounds.
          if (auto page = weak.lock()) page->resetRawImage();
        });
  } else {
    rawImageView_->setAlpha(0);
    rawImageView_->setTransform(pf::gfx::AffineTransform::identity());
    rawImageView_->setBounds(Rect(Point{}, size));
    rawImageView_->setCenter(Point{page.width / 2, page.height / 2});
    rawImageView_->setImage(image);
    attachFrame(size);
    imageBkg_->setAlpha(0);
    zoomQuietly(originMinScale_);
    auto frame = imageBkg_;
    pf::ui::View::animateWithDuration(0.5, [view, frame] {
      view->setAlpha(1);
      frame->setAlpha(1);
    });
  }
  loadFinish_ = true;
  if (progressViewLabel_) progressViewLabel_->setHidden(true);
  if (progressView_) progressView_->setHidden(true);
  setNeedsLayout();
  layoutIfNeeded();
  // Repeated after the layout, which may have moved the picture since setImageFitScreen scrolled
  // to the top.
  if (isLong) scrollImageToTop();
}

void NRScrollImageView::resetRawImage() {
  if (!rawImageView_ || !rawImageView_->image()) return;
  // bounds and not frame: the border lives inside the picture view, where sizes are not scaled by
  // the zoom.
  attachFrame(rawImageView_->bounds().size);
  imageBkg_->setAlpha(0);
  auto frame = imageBkg_;
  pf::ui::View::animateWithDuration(0.5, [frame] { frame->setAlpha(1); });
}

void NRScrollImageView::displayGifImage(const std::shared_ptr<const pf::gfx::Image>& image) {
  if (!image) return;
  if (rawImageView_) rawImageView_->removeFromSuperview();
  if (imageBkg_) imageBkg_->removeFromSuperview();
  // The old border belonged to the replaced picture view; attachFrame would otherwise reuse it.
  imageBkg_.reset();
  rawImageView_ = std::make_shared<pf::ui::ImageView>(image);
  addSubview(rawImageView_);
  const Size size = image->size();
  const Size page = bounds().size;
  setImageFitScreen(size);
  rawImageView_->setBounds(Rect(Point{}, size));
  rawImageView_->setCenter(Point{page.width / 2, page.height / 2});
  loadFinish_ = true;
  if (progressViewLabel_) progressViewLabel_->setHidden(true);
  if (progressView_) progressView_->setHidden(true);
  zoomQuietly(originMinScale_);
  setNeedsLayout();
}

// Fits an animated picture by its bounds instead of by zooming, since both zoom limits are 1.
void NRScrollImageView::showAnimatedGif(const std::string& path) {
  if (!rawImageView_) return;
  // Decoded here only for its size. If that fails, fitDown is given an empty size.
  auto first = pf::gfx::decodeImageFile(path);
  const Size page = bounds().size;
  const Size size = pictures_ui::fitDown(first ? first->size() : Size{}, page);
  // An animated picture keeps the fixed zoom of 1.
  setMinimumZoomScale(1);
  setMaximumZoomScale(1);
  zoomQuietly(1);
  rawImageView_->setTransform(pf::gfx::AffineTransform::identity());
  rawImageView_->setBounds(Rect(Point{}, size));
  rawImageView_->setCenter(Point{page.width / 2, page.height / 2});
  attachFrame(size);
  loadFinish_ = true;
  // Kept apart from rawImageView_, which displayGifImage may replace: cancelling must name the
  // same view that was given to the decoder.
  gifView_ = rawImageView_;
  NRGifManager::shareInstance()->decodeGifWithPage(rawImageView_, path, std::static_pointer_cast<NRGifStillImageTarget>(me()));
  gifPath_ = path;
  setNeedsLayout();
}

void NRScrollImageView::resetScale() {
  zoomQuietly(originMinScale_);
  setNeedsLayout();
}

std::shared_ptr<const pf::gfx::Image> NRScrollImageView::getImage() const {
  return rawImageView_ ? rawImageView_->image() : nullptr;
}

// The frame includes the zoom, so it tells where the picture is drawn at the moment.
Rect NRScrollImageView::getImageRect() const { return rawImageView_ ? rawImageView_->frame() : Rect(); }

// Gives the area to fill the page with when zooming by scale around a point. For scale 2 and a
// picture drawn at 768 by 512, a tap at (400, 300) gives 384 by 256 starting at (208, 172). The
// height of a picture taller than the page counts as the page height.
Rect NRScrollImageView::zoomRectForScale(double scale, Point center) const {
  if (!rawImageView_ || scale <= 0) return Rect();
  const Size picture = rawImageView_->frame().size;
  const double pageHeight = bounds().size.height;
  const double w = picture.width / scale;
  const double h = (picture.height > pageHeight ? pageHeight : picture.height) / scale;
  return Rect(center.x - w / 2, center.y - h / 2, w, h);
}

void NRScrollImageView::startReLoadImage() {
  const Size page = bounds().size;
  if (!progressViewLabel_) {
    progressViewLabel_ = std::make_shared<pf::ui::Label>(Rect());
    progressViewLabel_->setTextColor(Color{1, 1, 1, 1});
    progressViewLabel_->setBackgroundColor(std::nullopt);
    progressViewLabel_->setFont(pf::gfx::Font::systemFont(16));
    progressViewLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
    addSubview(progressViewLabel_);
  }
  if (!progressView_) {
    progressView_ = std::make_shared<pf::ui::ProgressView>(Rect(0, 0, 150, 20));
    addSubview(progressView_);
  }
  // Read before the label moves, because the bar goes below the place where the label stood.
  const double previousBottom = progressViewLabel_->frame().maxY();
  const double pictureBottom = rawImageView_ ? rawImageView_->frame().maxY() : 0;
  progressViewLabel_->setFrame(Rect(0, std::round(pictureBottom + 3), page.width, 20));
  progressViewLabel_->setText(localized("str_rawImage_loading"));
  progressView_->setFrame(Rect(std::round(page.width / 2 - 75), std::round(previousBottom + 2), 150, 20));
  progressView_->setProgress(0);
  loadRawImage();
}

// ---- Load-more page -------------------------------------------------------------

void NRScrollImageView::startAnimating() {
  if (activityView_) activityView_->startAnimating();
}

void NRScrollImageView::stopAnimating() {
  if (activityView_) activityView_->stopAnimating();
}

bool NRScrollImageView::isActivityIndicatorAnimating() const {
  return activityView_ && activityView_->isAnimating();
}

// Only failure is shown here; success needs nothing, as the pager rebuilds its pages. On a picture
// page there is no spinner and the call does nothing.
void NRScrollImageView::loadDataFinishSuccess(bool success) {
  if (success || !activityView_ || !getMoreLabel_) return;
  stopAnimating();
  const Size page = bounds().size;
  // The existence of this view is also the sign of failure for layoutSubviews and handleSingleTap.
  if (!loadFailedImageView_) {
    loadFailedImageView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed(kFailureImage));
    loadFailedImageView_->setFrame(Rect(Point{}, kFailureSize));
    loadFailedImageView_->setAutoresizingMask(kFlexibleMargins);
  }
  loadFailedImageView_->setCenter(Point{page.width / 2, page.height / 2});
  addSubview(loadFailedImageView_);
  Rect text = getMoreLabel_->frame();
  text.origin.y = std::round((page.height - 215) / 2 + 215);
  getMoreLabel_->setFrame(text);
  getMoreLabel_->setText(localized("str_rawImage_loadfail"));
}

void NRScrollImageView::startReGetMoreData() {
  if (loadFailedImageView_) {
    loadFailedImageView_->removeFromSuperview();
    // Removing it from the page is not enough: layoutSubviews chooses the place of the text by
    // whether this pointer is set.
    loadFailedImageView_.reset();
  }
  const Size page = bounds().size;
  if (!getMoreLabel_) {
    getMoreLabel_ = std::make_shared<pf::ui::Label>(Rect());
    getMoreLabel_->setFont(pf::gfx::Font::boldSystemFont(16));
    getMoreLabel_->setTextColor(Color{1, 1, 1, 1});
    getMoreLabel_->setBackgroundColor(std::nullopt);
    addSubview(getMoreLabel_);
  }
  getMoreLabel_->setText(localized("str_rawImage_load_waiting"));
  getMoreLabel_->setFrame(Rect(0, std::round((page.height - 20) / 2 + 30), page.width, 20));
  getMoreLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  startAnimating();
}

// ---- Layout -------------------------------------------------------------------------

void NRScrollImageView::layoutSubviews() {
  pf::ui::ScrollView::layoutSubviews();
  const Size page = bounds().size;
  if (activityView_) {
    // While waiting the text sits by the spinner; after a failure it sits right below the failure
    // picture.
    if (getMoreLabel_ && !loadFailedImageView_)
      getMoreLabel_->setFrame(
          Rect(0, std::round((page.height - activityView_->frame().size.height) / 2 + 30), page.width, 20));
    if (getMoreLabel_ && loadFailedImageView_) {
      loadFailedImageView_->setCenter(Point{page.width / 2, page.height / 2});
      getMoreLabel_->setFrame(Rect(0, std::round((page.height - 215) / 2 + 215), page.width, 20));
    }
    return;
  }
  if (!rawImageView_) return;
  if (loadFinish_) {
    const Rect f = rawImageView_->frame();
    // Centres a picture smaller than the page and pins a larger one to the edge, where scrolling
    // can reach all of it. On a page 768 wide a width of 500 gives x = 134, and a width of 1000
    // gives x = 0 and a centre at 500.
    const double x = f.size.width < page.width ? (page.width - f.size.width) / 2 : 0;
    const double y = f.size.height < page.height ? (page.height - f.size.height) / 2 : 0;
    rawImageView_->setCenter(Point{x + f.size.width / 2, y + f.size.height / 2});
    return;
  }
  double textY;
  if (!isLoadImageSuccess_) {
    // Applied at each layout, so the failure picture keeps its size and is centred anew when the
    // page is rotated.
    rawImageView_->setTransform(pf::gfx::AffineTransform::identity());
    rawImageView_->setBounds(Rect(Point{}, kFailureSize));
    textY = (page.height - 215) / 2 + 215;
  } else {
    // The loading text stands a fixed distance below the middle, less in landscape, where the page
    // is lower.
    textY = page.height / 2 + (isPortrait() ? 300 : 200);
  }
  const Size picture = rawImageView_->frame().size;
  rawImageView_->setCenter(Point{std::round((page.width - picture.width) / 2) + picture.width / 2,
                                 std::round((page.height - picture.height) / 2) + picture.height / 2});
  if (progressViewLabel_) progressViewLabel_->setFrame(Rect(0, std::round(textY), page.width, 20));
  if (progressView_)
    progressView_->setFrame(
        Rect(std::round(page.width / 2 - 75), std::round(textY + 20 + 2), 150, 20));
}

// ---- Zooming ------------------------------------------------------------------------

std::shared_ptr<pf::ui::View> NRScrollImageView::viewForZoomingInScrollView(pf::ui::ScrollView&) {
  return rawImageView_;
}

void NRScrollImageView::scrollViewWillBeginZooming(pf::ui::ScrollView&, pf::ui::View*) {
  if (quietZoom_) return;
  if (auto d = scrollerDelegate()) d->multipleTouchesClicked();
}

void NRScrollImageView::scrollViewWillBeginDragging(pf::ui::ScrollView&) {
  if (auto d = scrollerDelegate()) d->multipleTouchesClicked();
}

void NRScrollImageView::scrollViewDidZoom(pf::ui::ScrollView&) {
  // The picture's drawn size has just changed, so it has to be centred again.
  setNeedsLayout();
  auto d = scrollerDelegate();
  if (!d) return;
  const double zoom = zoomScale();
  if (zoom < originMinScale_)
    d->scrollerImageZooming(float(std::min(1.0, zoom + 1 - originMinScale_)));
  else
    d->scrollerImageZooming(1.0f);
}

// Decides what a finished pinch means. With a fit scale of 0.6, ending at 0.5 or less closes the
// pager, ending between 0.5 and 0.6 returns to 0.6, and anything larger stays. The small constant
// absorbs rounding at the border.
void NRScrollImageView::scrollViewDidEndZooming(pf::ui::ScrollView&, pf::ui::View*, double scale) {
  if (quietZoom_) return;
  // Closing may release the page, and the code below still uses it.
  auto keep = me();
  auto d = scrollerDelegate();
  // A pinch far below the fit scale closes the pager; a smaller one springs back.
  if (scale <= originMinScale_ * 5 / 6 + 1e-9) {
    if (d) d->scrollerImageClosed();
  } else if (scale <= originMinScale_) {
    zoomQuietly(originMinScale_);
  }
  // Sent in each case, because the pager disabled its back button during the pinch.
  if (d) d->scrollerImageZoomEnd();
}

// ---- Taps -------------------------------------------------------------------------------

void NRScrollImageView::cancelSingleTap() {
  if (singleTapTimer_) singleTapTimer_->invalidate();
  singleTapTimer_.reset();
}

void NRScrollImageView::resetTracker() {
  twoFingerTapIsPossible_ = true;
  multipleTouches_ = false;
}

void NRScrollImageView::touchesBegan(const pf::ui::TouchSet&, const pf::ui::Event& event) {
  // A second tap arrives before the timer fires and cancels it, so a double tap does not switch
  // the banner as well.
  cancelSingleTap();
  const std::size_t held = event.touchesForView(this).size();
  if (held > 1) {
    multipleTouches_ = true;
    // Three or more fingers rule out the two finger tap until all of them are lifted.
    if (held > 2) twoFingerTapIsPossible_ = false;
    if (auto d = scrollerDelegate()) d->multipleTouchesClicked();
  }
}

// Sorts lifted fingers into single, double and two finger taps. The two fingers may leave together
// or one after the other, so state is kept between calls until the last one is up.
void NRScrollImageView::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  if (touches.empty()) return;
  auto keep = me();
  const bool allEnded = touches.size() == event.touchesForView(this).size();
  // Taps are measured in the picture's own coordinates, which the zoom rectangle and the failure
  // picture test need. tapInPage_ serves the load-more page, which has no picture view.
  const pf::ui::View* pictureSpace = rawImageView_ ? static_cast<const pf::ui::View*>(rawImageView_.get()) : this;
  if (!multipleTouches_) {
    const auto& touch = touches.front();
    tapLocation_ = touch->locationInView(pictureSpace);
    tapInPage_ = touch->locationInView(this);
    if (touch->tapCount() == 1) {
      std::weak_ptr<NRScrollImageView> weak = me();
      // The single tap waits for this delay, since only then is it known that no second tap
      // follows.
      singleTapTimer_ = pf::core::Timer::scheduled(kSingleTapDelay, false, [weak](pf::core::Timer&) {
        if (auto page = weak.lock()) page->handleSingleTap();
      });
    } else if (touch->tapCount() == 2) {
      handleDoubleTap();
    }
  } else if (twoFingerTapIsPossible_) {
    if (touches.size() == 2 && allEnded) {
      if (touches[0]->tapCount() == 1 && touches[1]->tapCount() == 1) {
        const Point a = touches[0]->locationInView(pictureSpace), b = touches[1]->locationInView(pictureSpace);
        // The middle between both fingers: (100, 100) and (200, 300) give (150, 200).
        tapLocation_ = Point{(a.x + b.x) / 2, (a.y + b.y) / 2};
        handleTwoFingerTap();
      }
    } else if (touches.size() == 1 && !allEnded) {
      if (touches[0]->tapCount() == 1)
        tapLocation_ = touches[0]->locationInView(pictureSpace);
      else
        twoFingerTapIsPossible_ = false;
    } else if (touches.size() == 1 && allEnded && touches[0]->tapCount() == 1) {
      const Point b = touches[0]->locationInView(pictureSpace);
      tapLocation_ = Point{(tapLocation_.x + b.x) / 2, (tapLocation_.y + b.y) / 2};
      handleTwoFingerTap();
    }
  }
  if (allEnded) resetTracker();
}

void NRScrollImageView::touchesCancelled(const pf::ui::TouchSet&, const pf::ui::Event&) { resetTracker(); }

void NRScrollImageView::handleTwoFingerTap() {
  if (auto d = scrollerDelegate()) d->scrollerImageClosed();
}

// At the fit scale it zooms to twice that scale around the tap; at any other scale it returns to
// the fit scale.
void NRScrollImageView::handleDoubleTap() {
  if (!rawImageView_) return;
  if (zoomScale() == originMinScale_)
    zoomToRectQuietly(zoomRectForScale(zoomScale() * 2, tapLocation_));
  else
    zoomQuietly(originMinScale_);
  setNeedsLayout();
}

// Runs when the delay has passed. A tap on a failure picture tries again, on a picture page or on
// the load-more page; any other tap goes to the pager, which switches its banner.
void NRScrollImageView::handleSingleTap() {
  singleTapTimer_.reset();
  auto keep = me();
  if (!isLoadImageSuccess_ && rawImageView_ && rawImageView_->bounds().contains(tapLocation_)) {
    startReLoadImage();
    return;
  }
  if (loadFailedImageView_ && loadFailedImageView_->superview() &&
      loadFailedImageView_->frame().contains(tapInPage_)) {
    // Restores the waiting state before posting, because an observer may answer at once with a new
    // failure, which this call would otherwise wipe out.
    startReGetMoreData();
    pf::core::NotificationCenter::defaultCenter().post(kGetMoreNotification);
    return;
  }
  if (auto d = scrollerDelegate()) d->scrollerImageTouched();
}

// Ends the page's work for the pager; the links to the delegates are cut first, so nothing below
// can report back.
void NRScrollImageView::detach() {
  auto keep = me();
  setDelegate({});
  scrollerDelegate_.reset();
  cancelSingleTap();
  cancelRequest();
  if (gifPath_ && gifView_) NRGifManager::shareInstance()->cancelDecodeGif(*gifPath_, gifView_);
  // Cleared so that the destructor does not cancel the decoding a second time.
  gifView_.reset();
}
