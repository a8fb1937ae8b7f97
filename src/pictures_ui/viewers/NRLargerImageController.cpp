/*
 * Shows one picture on a black page: first a placeholder with progress, then either a still image
 * in a zooming scroll view or a playing GIF placed in that same view. viewDidLoad builds the views
 * and then starts the load, which ends at once for a local or cached picture and otherwise reports
 * through progressNotify and loadFinish. The request context, loading_ and isGifImage_ carry the
 * state between calls: they decide what is cancelled, what is requested again after the
 * background, and how a rotation refits the picture. Closing cancels the request before the page
 * is popped.
 */
#include "pictures_ui/NRLargerImageController.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "../common/PictureGeometry.h"
#include "app_shell/NRTipsView.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRImageOps.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Application.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/PhotoAlbum.h"
#include "pf/ui/ProgressView.h"
#include "pictures/ImageScrollView.h"
#include "pictures/NRGifManager.h"
#include "pictures_ui/NRImageToolBarButton.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;
using pictures_ui::isLandscape;

namespace {

constexpr double kBytesPerMiB = 1048576.0;
const Color kGrey{247 / 255.0, 247 / 255.0, 247 / 255.0, 1.0};

using pf::core::localized;

// The toolbar: its buttons' words lie below the buttons' icons, outside the
// bar's own rectangle, and a tap on them belongs to the button, not to the
// picture under the bar (which would close the page).
class ToolBarView : public pf::ui::View {
 public:
  using pf::ui::View::View;
  // Each child tests the point in its own coordinates, so a button's text rectangle counts even
  // where it leaves the bar. Hidden children and those with interaction off claim nothing, which
  // lets the touch pass to the views below.
  bool pointInside(pf::gfx::Point point, const pf::ui::Event* event) const override {
    if (pf::ui::View::pointInside(point, event)) return true;
    for (const auto& sub : subviews()) {
      if (sub->isHidden() || !sub->isUserInteractionEnabled()) continue;
      if (sub->pointInside(sub->convertPointFromView(point, this), event)) return true;
    }
    return false;
  }
};

// Both sizes are 20 points short of the full 768 or 1024 height, which matches the root view's
// offset of 20 in viewDidLoad. The layout methods measure from these sizes, so the two must change
// together.
Size pageSize(bool landscape) { return landscape ? Size{1024, 748} : Size{768, 1004}; }

}  // namespace

// Opens the picture of a message. The record is kept because localPicture compares its local file
// with the address and photoAlbumAction takes the account from it. A null record is accepted and
// gives message id 0. Only picture type 1 gets the album button.
NRLargerImageController::NRLargerImageController(const std::optional<std::string>& url,
                                                 const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                                 std::shared_ptr<const pf::gfx::Image> defaultImage, int pictureType)
    : imageUrl_(url),
      msgId_(msgRecord ? msgRecord->msgId() : 0),
      msgRecord_(msgRecord),
      isNeedAlbumBtn_(pictureType == 1),
      defaultImage_(std::move(defaultImage)) {}

// Opens a picture by address and message id. No record is stored here, so localPicture has nothing
// to compare and the load goes to the image manager. The head image type is requested with size 0,
// other types with kRequestSize.
NRLargerImageController::NRLargerImageController(const std::optional<std::string>& url, std::int64_t msgId,
                                                 int imageType, std::shared_ptr<const pf::gfx::Image> defaultImage)
    : imageUrl_(url),
      requestImageSize_(imageType == kHeadImageType ? 0 : kRequestSize),
      msgId_(msgId),
      imageType_(imageType),
      defaultImage_(std::move(defaultImage)) {}

// Cancels with the raw address rather than through cancelRequest, because that method calls me(),
// and shared_from_this throws once the last shared_ptr is gone. A GIF decode is cancelled by the
// same path and view it was started with, before the view is taken down.
NRLargerImageController::~NRLargerImageController() {
  if (requestContext_)
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), requestContext_);
  if (gifImageUIView_ && gifPath_) {
    NRGifManager::shareInstance()->cancelDecodeGif(*gifPath_, gifImageUIView_);
    gifImageUIView_->removeFromSuperview();
    gifImageUIView_->setImage(nullptr);
  }
}

// Works only while a shared_ptr owns the page, so it must not be called from the constructor or
// the destructor. viewDidLoad relies on it for the button targets and delegates.
std::shared_ptr<NRLargerImageController> NRLargerImageController::me() {
  return std::static_pointer_cast<NRLargerImageController>(shared_from_this());
}

std::string NRLargerImageController::progressText(std::int64_t received, std::int64_t total) {
  char text[64];
  // One rule whatever the total (none known shows as 0.00k): megabytes only
  // above 1 MiB.
  if (total / kBytesPerMiB > 1) {
    // The total alone picks the unit, so both halves agree: 524288 of 1572864 bytes reads
    // "0.50MB/1.50MB".
    std::snprintf(text, sizeof text, "%.2fMB/%.2fMB", received / kBytesPerMiB, total / kBytesPerMiB);
  } else {
    // A total of exactly 1048576 still comes here and reads "1024.00k"; 2048 bytes with a total of
    // 0 read "2.00k/0.00k".
    std::snprintf(text, sizeof text, "%.2fk/%.2fk", received / 1024.0, total / 1024.0);
  }
  return text;
}

// textFrame is in the button's own coordinates and only extends the touch area; it does not place
// the title. The icon rectangle is left empty.
std::shared_ptr<NRImageToolBarButton> NRLargerImageController::makeButton(const Rect& frame, const Rect& textFrame,
                                                                          const char* background,
                                                                          const char* titleKey) {
  auto button = std::make_shared<NRImageToolBarButton>(frame, Rect(), textFrame);
  button->titleLabel()->setFont(pf::gfx::Font::systemFont(15));
  button->setTitleShadowColor(Color{0, 0, 0, 1}, pf::ui::kControlStateNormal);
  button->titleLabel()->setShadowOffset(Size{1, 1});
  button->setShowsTouchWhenHighlighted(true);
  button->setBackgroundImage(pf::gfx::imageNamed(background), pf::ui::kControlStateNormal);
  button->setTitle(localized(titleKey), pf::ui::kControlStateNormal);
  button->setTitleColor(Color{1, 1, 1, 0.6}, pf::ui::kControlStateNormal);
  button->setTitleColor(Color{1, 1, 1, 0.9}, pf::ui::kControlStateHighlighted);
  return button;
}

void NRLargerImageController::viewDidLoad() {
  NRBaseUIViewController::viewDidLoad();
  const bool landscape = isLandscape(pf::ui::Application::sharedApplication().statusBarOrientation());
  const Size page = pageSize(landscape);
  auto root = view();
  root->setBackgroundColor(Color{0, 0, 0, 1});
  root->setFrame(Rect(0, 20, page.width, page.height));

  // With the album button the bar is 182 high: album at 0 to 53, save at 98 to 151, and the save
  // text rectangle ends at 98 + 55 + 15 = 168. Without it the bar is 53 high and the text
  // rectangle, 55 to 70, lies wholly below it, which is why ToolBarView widens its hit test.
  toolBarView_ = std::make_shared<ToolBarView>(Rect(0, 0, 55, isNeedAlbumBtn_ ? 182 : 53));
  toolBarView_->setBackgroundColor(std::nullopt);
  toolBarView_->setUserInteractionEnabled(true);
  toolBarView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleBottomMargin);
  auto weak = std::weak_ptr<NRLargerImageController>(me());
  saveImageButton_ = makeButton(isNeedAlbumBtn_ ? Rect(0, 98, 53, 53) : Rect(0, 0, 53, 53), Rect(12, 55, 31, 15),
                                "img_icon_save_default", "largerImg_butSave");
  // Stays disabled until displayImage has put a still picture in the zoom view, since that is
  // where btnSaveAction takes the image from.
  saveImageButton_->setEnabled(false);
  saveImageButton_->setBackgroundColor(std::nullopt);
  saveImageButton_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleBottomMargin);
  saveImageButton_->addTarget(me(), &NRLargerImageController::onSave, pf::ui::kControlEventTouchUpInside);
  toolBarView_->addSubview(saveImageButton_);
  if (isNeedAlbumBtn_) {
    photoAlbumButton_ = makeButton(Rect(0, 0, 53, 53), Rect(5, 55, 50, 15), "img_icon_vphoto_default",
                                   "largerImg_photoAlbum");
    photoAlbumButton_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleRightMargin);
    photoAlbumButton_->addTarget(me(), &NRLargerImageController::onAlbum, pf::ui::kControlEventTouchUpInside);
    toolBarView_->addSubview(photoAlbumButton_);
  }

  defaultImageView_ = std::make_shared<pf::ui::ImageView>(defaultImage_);
  defaultImageView_->setFrame(
      Rect(Point{}, pictures_ui::fitDown(defaultImage_ ? defaultImage_->size() : Size{}, page)));
  defaultImageView_->layer()->setCornerRadius(6);
  defaultImageView_->setClipsToBounds(true);
  defaultImageView_->setBackgroundColor(kGrey);
  defaultImageView_->setUserInteractionEnabled(true);
  root->addSubview(defaultImageView_);

  progressInfo_ = std::make_shared<pf::ui::Label>(Rect(0, 0, 276, 25));
  progressInfo_->setText(localized("largerImg_Loading"));
  progressInfo_->setTextAlignment(pf::gfx::TextAlignment::Center);
  progressInfo_->setTextColor(Color{1, 1, 1, 1});
  progressInfo_->setBackgroundColor(Color{0, 0, 0, 0.5});
  progressInfo_->setFont(pf::gfx::Font::systemFont(18));
  progressInfo_->layer()->setCornerRadius(3);
  root->addSubview(progressInfo_);
  progressView_ = std::make_shared<pf::ui::ProgressView>(Rect(0, 0, 276, 9));
  root->addSubview(progressView_);

  imageScrollView_ = std::make_shared<ImageScrollView>(Rect(Point{}, page));
  imageScrollView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  imageScrollView_->setDelegate(std::static_pointer_cast<pf::ui::ScrollViewDelegate>(me()));
  imageScrollView_->setImageScrollDelegate(std::static_pointer_cast<ImageScrollViewDelegate>(me()));
  // Hidden until there is something to show, so the placeholder and progress beneath it stay
  // visible. fitPicture also treats a hidden scroll view as having no picture to fit.
  imageScrollView_->setHidden(true);
  imageScrollView_->setSpaceClickCloseView(true);
  root->addSubview(imageScrollView_);

  activityView_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::White);
  activityView_->setCenter(Point{page.width / 2, page.height / 2});
  activityView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin | pf::ui::kAutoresizingFlexibleRightMargin |
                                     pf::ui::kAutoresizingFlexibleTopMargin | pf::ui::kAutoresizingFlexibleBottomMargin);
  root->addSubview(activityView_);
  root->addSubview(toolBarView_);

  // Must come after all views are built, because a local or cached picture is displayed inside
  // this call. The position calls that follow still work then: displayImage takes views off the
  // page but keeps the members pointing at them.
  getImageFromNetWork();
  adjustToolBarPos(landscape);
  adjustProgressBars(landscape);
  // Displaying a picture may have changed the stacking, so the bar is raised last to stay above
  // the zoom view.
  root->bringSubviewToFront(toolBarView_);
}

// Uses the orientation being turned to, not the current one, so bar, progress and GIF move with
// the rotation. The still picture waits for didRotateFromInterfaceOrientation, because its fit
// depends on the scroll view's new bounds.
void NRLargerImageController::willRotateToInterfaceOrientation(int orientation, double duration) {
  NRBaseUIViewController::willRotateToInterfaceOrientation(orientation, duration);
  const bool landscape = isLandscape(orientation);
  adjustToolBarPos(landscape);
  adjustProgressBars(landscape);
  adjustGifImage(landscape);
}

void NRLargerImageController::adjustToolBarPos(bool landscape) {
  if (!toolBarView_) return;
  Rect f = toolBarView_->frame();
  f.origin.x = landscape ? 919 : 663;
  // Keeps 50 points below the bar whatever its height: in landscape a bar of 182 sits at 748 - 182
  // - 50 = 516, and one of 53 at 645.
  f.origin.y = pageSize(landscape).height - f.size.height - 50;
  toolBarView_->setFrame(f);
}

void NRLargerImageController::adjustProgressBars(bool landscape) {
  if (progressView_) {
    Rect bar = progressView_->frame();
    // These x values centre the 276-wide bar: (1024 - 276) / 2 = 374 and (768 - 276) / 2 = 246. A
    // change of the bar's width needs new values here.
    bar.origin = landscape ? Point{374, 640} : Point{246, 884};
    progressView_->setFrame(bar);
    if (progressInfo_) {
      Rect text = progressInfo_->frame();
      text.origin.x = bar.origin.x;
      // Leaves 16 points between label and bar: in landscape the 25-high label starts at 640 - 16
      // - 25 = 599.
      text.origin.y = bar.origin.y - 16 - text.size.height;
      progressInfo_->setFrame(text);
    }
  }
  if (defaultImageView_ && progressInfo_) {
    Rect f = defaultImageView_->frame();
    const double width = landscape ? 1024 : 768;
    const double y = landscape ? 608 : 852;
    f.origin.x = (width - f.size.width) / 2;
    // Centres the placeholder in the space above the label. In landscape that space is 608 - 25 =
    // 583 high, ending 16 points above the label's top at 599, so a placeholder 300 high starts at
    // 141.5.
    f.origin.y = (y - progressInfo_->frame().size.height - f.size.height) / 2;
    defaultImageView_->setFrame(f);
  }
}

void NRLargerImageController::adjustGifImage(bool landscape) {
  if (!isGifImage_ || !gifImageUIView_ || !gifImageUIView_->image()) return;
  // Changes the bounds and not the frame, so the view resizes around its centre, which the
  // flexible margins keep in the middle of the zoom view.
  Rect b = gifImageUIView_->bounds();
  b.size = pictures_ui::fitDown(gifImageUIView_->image()->size(), pageSize(landscape));
  gifImageUIView_->setBounds(b);
}

// May be called repeatedly: the context is cleared after the first cancel, and later calls return
// at once. It leaves loading_ alone, which serviceWillEnterForeground depends on.
void NRLargerImageController::cancelRequest() {
  if (!requestContext_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(me(), requestContext_);
  requestContext_.reset();
}

std::shared_ptr<pf::gfx::Image> NRLargerImageController::localPicture() const {
  // A picture of this device that has not gone up yet: its message names the
  // same local file as the address it opens with.
  if (!msgRecord_ || !imageUrl_ || imageUrl_->empty() || msgRecord_->localImageUrl() != imageUrl_) return nullptr;
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link is refused along with directories and
  // missing files. The error_code overloads turn file system errors into a null result instead of
  // an exception.
  const auto status = std::filesystem::symlink_status(*imageUrl_, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return nullptr;
  const auto size = std::filesystem::file_size(*imageUrl_, ec);
  // A file of exactly kLocalPictureLimit bytes is still decoded; a larger one is left to the image
  // manager.
  if (ec || size > kLocalPictureLimit) return nullptr;
  return pf::gfx::decodeImageFile(*imageUrl_);
}

void NRLargerImageController::getImageFromNetWork() {
  // Drops an earlier request first, so the single stored context belongs to the newest one.
  cancelRequest();
  if (auto local = localPicture()) {
    displayImage(local);
    loading_ = false;
    return;
  }
  auto manager = NRImagesManagerV2::sharedInstance();
  std::weak_ptr<NRLargerImageController> weak = me();
  std::shared_ptr<pf::gfx::Image> cached;
  // A picture at hand comes back through cached before the call returns; otherwise the callbacks
  // deliver it. They hold the page weakly, so a pending request does not keep a closed page alive,
  // and a late answer finds no page and is dropped.
  requestContext_ = manager->getImage(
      &cached, imageUrl_, requestImageSize_, false, imageType_, me(),
      [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->loadFinish(n);
      },
      [weak](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->progressNotify(n);
      });
  if (cached) displayImage(cached);
  loading_ = !cached;
  if (progressView_) progressView_->setProgress(0);
  // progressNotify adds up piece by piece, so a repeated request has to start again from zero or
  // the bar would run past its end.
  recvDataLen_ = 0;
  if (cached) loading_ = false;
}

// Each notification carries the length of one piece, not the sum so far. After pieces of 30000 and
// 20000 bytes of 100000, the label reads "48.83k/97.66k" and the bar stands at 0.5. Notifications
// without a dictionary are ignored.
void NRLargerImageController::progressNotify(const pf::core::Notification& n) {
  if (!n.object.dictionary()) return;
  recvDataLen_ += n.object[kKeyForReturnCurrentLength].toInt64();
  const std::int64_t total = n.object[kKeyForReturnTotalLength].toInt64();
  if (progressInfo_) progressInfo_->setText(progressText(recvDataLen_, total));
  if (!progressView_) return;
  // Without a known total there is no fraction to show and the division below would be by zero.
  // The bar is hidden while the label goes on counting, and it returns once a total arrives.
  if (total <= 0) {
    progressView_->setHidden(true);
  } else {
    progressView_->setHidden(false);
    progressView_->setProgress(double(recvDataLen_) / double(total));
  }
}

// Ends the request and picks the display: a GIF with a path, else a still image, else the failure
// text. A GIF response without a path can still be shown through its image. Since loading_ is
// cleared first, a failed load is not repeated on return to the foreground.
void NRLargerImageController::loadFinish(const pf::core::Notification& n) {
  cancelRequest();
  if (progressView_) progressView_->setProgress(1.0);
  loading_ = false;
  if (n.object.isNull()) return;
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (response && response->isUsable()) {
    if (response->isGif() && response->gifPath() && !response->gifPath()->empty()) {
      // Must be set before the call below, because displayImageGif stops short of building the GIF
      // view while the flag is false.
      isGifImage_ = true;
      displayImageGif(response->gifPath());
      return;
    }
    if (response->image()) {
      displayImage(response->image());
      return;
    }
  }
  if (progressView_) progressView_->removeFromSuperview();
  if (progressInfo_) {
    progressInfo_->setText(localized("largerImg_GetImageFail"));
    progressInfo_->setTextAlignment(pf::gfx::TextAlignment::Center);
  }
  if (defaultImageView_) defaultImageView_->setUserInteractionEnabled(true);
  if (saveImageButton_) saveImageButton_->setEnabled(false);
  auto root = view();
  if (defaultImageView_) root->bringSubviewToFront(defaultImageView_);
  if (progressInfo_) root->bringSubviewToFront(progressInfo_);
  // Raised last, after the placeholder and the failure text, so that neither covers the buttons.
  if (toolBarView_) root->bringSubviewToFront(toolBarView_);
}

// Replaces the placeholder and progress with a still picture and makes it ready to save. A picture
// whose orientation is not Up is converted first, and that converted picture is the one shown and
// later saved.
void NRLargerImageController::displayImage(const std::shared_ptr<const pf::gfx::Image>& image) {
  std::shared_ptr<const pf::gfx::Image> upright = image;
  if (image && image->orientation() != pf::gfx::ImageOrientation::Up) upright = NRImageOps::imageWithZeroExif(image);
  if (defaultImageView_) defaultImageView_->removeFromSuperview();
  if (progressInfo_) progressInfo_->removeFromSuperview();
  if (progressView_) progressView_->removeFromSuperview();
  if (saveImageButton_) {
    saveImageButton_->setEnabled(true);
    saveImageButton_->setHidden(false);
  }
  if (!imageScrollView_) return;
  imageScrollView_->setHidden(false);
  imageScrollView_->displayImage(upright, false);
  // Has to follow setHidden(false) and displayImage, since fitPicture returns early for a hidden
  // scroll view or one without an image.
  fitPicture(isLandscape(pf::ui::Application::sharedApplication().statusBarOrientation()));
  if (toolBarView_) view()->bringSubviewToFront(toolBarView_);
}

void NRLargerImageController::fitPicture(bool landscape) {
  if (!imageScrollView_ || imageScrollView_->isHidden()) return;
  auto imageView = imageScrollView_->imageView();
  const auto image = imageView ? imageView->image() : nullptr;
  if (!image) return;
  const Size s = image->size();
  // Remembers the size this fit was made for, so viewDidLayoutSubviews can tell a real size change
  // from a repeated layout pass.
  fittedTo_ = imageScrollView_->bounds().size;
  // Very tall pictures fill the width and start at the top instead of shrinking to a thin strip.
  // At 500 by 1800 a picture counts as tall in landscape (3 * 500 = 1500) but not in portrait (4 *
  // 500 = 2000). The width test keeps an empty image out of this branch.
  if (s.width > 0 && s.height >= (landscape ? 3 : 4) * s.width) {
    imageScrollView_->setImageFitScreenHorizontally();
    imageScrollView_->layoutIfNeeded();
    imageScrollView_->scrollImageToTop();
  } else {
    imageScrollView_->setImageFullScreen();
    imageScrollView_->setContentOffset(pf::gfx::Point{});
    imageScrollView_->layoutIfNeeded();
  }
}

void NRLargerImageController::didRotateFromInterfaceOrientation(int fromOrientation) {
  NRBaseUIViewController::didRotateFromInterfaceOrientation(fromOrientation);
  // A GIF was already resized by adjustGifImage when the rotation began.
  if (isGifImage_) return;
  // The zoom view took the turned page's size; the picture follows it.
  fitPicture(isLandscape(pf::ui::Application::sharedApplication().statusBarOrientation()));
}

void NRLargerImageController::viewDidLayoutSubviews() {
  NRBaseUIViewController::viewDidLayoutSubviews();
  // Without the size comparison every layout pass would refit the picture and reset its offset
  // while the user is looking at it.
  if (isGifImage_ || !imageScrollView_ || imageScrollView_->bounds().size == fittedTo_) return;
  fitPicture(isLandscape(pf::ui::Application::sharedApplication().statusBarOrientation()));
}

// Swaps whatever is on the page for a GIF player. The first check covers a GIF without a path and
// the later isGifImage_ check covers the rest, so the path is set wherever it is dereferenced.
void NRLargerImageController::displayImageGif(const std::optional<std::string>& path) {
  if (isGifImage_ && !path) return;
  if (gifImageUIView_) {
    // The decode is cancelled while gifPath_ and the view still name the old pair; both are
    // replaced further down.
    if (gifPath_) NRGifManager::shareInstance()->cancelDecodeGif(*gifPath_, gifImageUIView_);
    gifImageUIView_->removeFromSuperview();
    gifImageUIView_.reset();
  }
  if (defaultImageView_) defaultImageView_->removeFromSuperview();
  if (progressInfo_) progressInfo_->removeFromSuperview();
  if (progressView_) progressView_->removeFromSuperview();
  // Saving reads the zoom view's own image, not the GIF view, so the button is off while a GIF is
  // shown.
  if (saveImageButton_) saveImageButton_->setEnabled(false);
  if (imageScrollView_) imageScrollView_->setHidden(true);
  if (!isGifImage_ || !imageScrollView_) return;
  // Decoded here only for its size, which sets the view's frame before NRGifManager starts on the
  // file.
  auto first = pf::gfx::decodeImageFile(*path);
  const Size size = pictures_ui::fitDown(first ? first->size() : Size{}, view()->bounds().size);
  gifImageUIView_ = std::make_shared<pf::ui::ImageView>(Rect(Point{}, size));
  gifImageUIView_->setBackgroundColor(kGrey);
  const Size zoom = imageScrollView_->bounds().size;
  gifImageUIView_->setCenter(Point{zoom.width / 2, zoom.height / 2});
  gifImageUIView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin |
                                       pf::ui::kAutoresizingFlexibleRightMargin |
                                       pf::ui::kAutoresizingFlexibleTopMargin |
                                       pf::ui::kAutoresizingFlexibleBottomMargin);
  imageScrollView_->addSubview(gifImageUIView_);
  imageScrollView_->setHidden(false);
  // Kept because cancelDecodeGif needs the same path again, here on a replacement and in the
  // destructor.
  gifPath_ = path;
  NRGifManager::shareInstance()->decodeGif(gifImageUIView_, *path, imageScrollView_);
  if (toolBarView_) view()->bringSubviewToFront(toolBarView_);
}

// Saves the image held by the zoom view and returns if there is none. The result comes back
// through a weak reference, so closing the page during a save just drops the message. The button
// is disabled to prevent a second save of the same picture.
void NRLargerImageController::btnSaveAction() {
  if (!imageScrollView_ || !imageScrollView_->imageView() || !imageScrollView_->imageView()->image()) return;
  activityView_->startAnimating();
  std::weak_ptr<NRLargerImageController> weak = me();
  pf::ui::PhotoAlbum::saveImage(imageScrollView_->imageView()->image(), [weak](int error, const std::string&) {
    if (auto page = weak.lock()) page->saveFinished(error);
  });
  view()->bringSubviewToFront(activityView_);
  saveImageButton_->setEnabled(false);
}

namespace {

// A save that found the disk full says so; any other failure is a plain one.
std::string viewerSaveFailedKey(int error) {
  return NRConfig::notKeptKeyWithNoRoom("largerImg_SaveImageFail", error == pf::ui::kPhotoAlbumErrorNoRoom);
}

}  // namespace

// Zero means success and leaves the save button disabled, so one picture is not saved twice in a
// row. Any earlier tip is hidden before the new one appears.
void NRLargerImageController::saveFinished(int error) {
  if (activityView_) activityView_->stopAnimating();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  if (error != 0) {
    tips->showFailedTips(localized(viewerSaveFailedKey(error)), 2.0, false);
    // Nothing was saved: the user may try again without closing the viewer.
    if (saveImageButton_) saveImageButton_->setEnabled(true);
  } else {
    tips->showFinishTips(localized("largerImg_SaveImageSuccessed"), 2.0, false);
  }
}

void NRLargerImageController::photoAlbumAction() {
  if (!msgRecord_) return;
  std::optional<std::string> accountId;
  // When the message refers to another one, the album is that of the referred message's account.
  // If that account has no id, nothing opens; the outer message's account is not used instead.
  if (auto ref = msgRecord_->refMsgRecord()) {
    if (!ref->account() || !ref->account()->accountId()) return;
    accountId = ref->account()->accountId();
  } else {
    if (!msgRecord_->account() || !msgRecord_->account()->accountId()) return;
    accountId = msgRecord_->account()->accountId();
  }
  showPhotoAlbum(nullptr, accountId);
}

void NRLargerImageController::scrollViewClose() {
  cancelRequest();
  // Holds the page until the method returns, because popping it may release the last other
  // reference.
  auto keep = me();
  if (imageScrollView_) {
    imageScrollView_->removeFromSuperview();
    // The delegates are cleared before the scroll view is let go, so it cannot call back into a
    // closing page if something else still holds it.
    imageScrollView_->setDelegate({});
    imageScrollView_->setImageScrollDelegate({});
    imageScrollView_.reset();
  }
  if (auto nav = navigationController()) nav->popViewControllerAnimated(false);
}

void NRLargerImageController::touchesEnded(const pf::ui::TouchSet&, const pf::ui::Event&) { scrollViewClose(); }

std::shared_ptr<pf::ui::View> NRLargerImageController::viewForZoomingInScrollView(pf::ui::ScrollView&) {
  return imageScrollView_ ? imageScrollView_->imageView() : nullptr;
}

void NRLargerImageController::serviceDidEnterBackGround() {
  NRBaseUIViewController::serviceDidEnterBackGround();
  // Cancels but leaves loading_ true; that is the mark by which the return to the foreground knows
  // to ask again.
  if (loading_) cancelRequest();
}

void NRLargerImageController::serviceWillEnterForeground() {
  NRBaseUIViewController::serviceWillEnterForeground();
  // Starts the load over, with the byte count back at zero. A finished or failed load has loading_
  // false and is left as it is.
  if (loading_) getImageFromNetWork();
}
