/*
 * Shows one picture of a message in a panel at the right edge of a landscape screen, with a
 * placeholder and spinner until the picture arrives. viewDidLoad builds the views and starts the
 * request; a cache hit slides straight in, otherwise the placeholder does, and midImageLoadFinish
 * swaps in the still image or GIF. While a view slides in, delayShowImage_ is set and an arriving
 * picture is parked until doEndedMidImageAnimation. Stills live in imageScrollView_, while the
 * placeholder and GIFs share imageUIView_. Taps and right swipes are reported through the weakly
 * held delegate_.
 */
#include "pictures_ui/NRMidImageController.h"

#include <algorithm>
#include <cmath>

#include "../common/PictureGeometry.h"
#include "app_shell_ui/NRMidImageDelegate.h"
#include "foundation/MessageRecords.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Application.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Touch.h"
#include "pictures/ImageScrollView.h"
#include "pictures/NRGifManager.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

const Color kGreyInMidImageController{247 / 255.0, 247 / 255.0, 247 / 255.0, 1.0};

// Keeps 110 of the panel width free and rounds down to a whole number: a panel 400 wide gives 290,
// which leaves 55 on each side once centred.
double fitWidth(double panelWidth) { return std::floor(panelWidth - 110); }

}  // namespace

std::shared_ptr<NRMidImageController> NRMidImageController::create(const std::optional<std::string>& url,
                                                                   const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                                                   std::shared_ptr<const pf::gfx::Image> defaultImage) {
  return std::make_shared<NRMidImageController>(url, msgRecord, std::move(defaultImage));
}

NRMidImageController::NRMidImageController(const std::optional<std::string>& url,
                                           const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                           std::shared_ptr<const pf::gfx::Image> defaultImage)
    : imageUrl_(url),
      msgId_(msgRecord ? msgRecord->msgId() : 0),
      msgRecord_(msgRecord),
      defaultImage_(std::move(defaultImage)) {}

NRMidImageController::~NRMidImageController() {
  // Passes this instead of me(), because shared_from_this() no longer works once the last owner is
  // gone.
  if (requestContext_)
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), requestContext_);
  if (gifPath_ && imageUIView_) NRGifManager::shareInstance()->cancelDecodeGif(*gifPath_, imageUIView_);
  if (delayTimer_ && delayTimer_->isValid()) delayTimer_->invalidate();
  // The panel holds the scroll view as well, so it may outlive this object; both delegate links
  // are cut first.
  if (imageScrollView_) {
    imageScrollView_->setDelegate({});
    imageScrollView_->setImageScrollDelegate({});
  }
}

// Works only while a shared_ptr owns the object, as create() arranges, so neither the constructor
// nor the destructor may call it.
std::shared_ptr<NRMidImageController> NRMidImageController::me() {
  return std::static_pointer_cast<NRMidImageController>(shared_from_this());
}

// Centres the placeholder in the panel. With a panel of 400 x 300 the fit width is 290: a 100 x
// 100 image is below 288 both ways and becomes a 290 x 290 square, while a 580 x 300 image shrinks
// in proportion to 290 x 150. An image with one side of 288 or more that is no wider than the fit
// width keeps its size.
Rect NRMidImageController::defaultImageFrame(Size image, Size panel) {
  const double e = fitWidth(panel.width);
  Size size = image;
  double bonus = 0;
  if (image.width < 288 && image.height < 288) {
    size = Size{e, e};
  } else if (image.width > e) {
    size = Size{e, image.height * e / image.width};
    bonus = 1;
  }
  Rect f(0, 0, size.width, size.height);
  if (panel.width > size.width) f.origin.x = (panel.width - size.width) / 2;
  // For the 290 x 150 case in a panel 300 high, y is (300 - 150 + 1.5) / 2 = 75.75 and the height
  // grows to 151. An image as tall as the panel or taller stays at y 0 and gets no extra height.
  if (panel.height > size.height) {
    f.origin.y = (panel.height - size.height + 1.5) / 2;
    f.size.height += bonus;
  }
  return f;
}

void NRMidImageController::viewDidLoad() {
  auto panel = view();
  panel->setBackgroundColor(Color{0, 0, 0, 0.85});
  // In portrait nothing below is built, so imageScrollView_ and activityView_ stay null and no
  // request starts.
  if (pf::ui::isPortrait(pf::ui::Application::sharedApplication().statusBarOrientation())) return;
  const Rect screen = pf::ui::Application::screenBounds(pf::ui::kOrientationPortrait);
  // The bounds are asked for in portrait, so height and width swap roles here: for a 320 x 480
  // screen the panel's right edge is at 480 and its height is 300.
  panel->setFrame(Rect(screen.size.height - kPanelWidth, 0, kPanelWidth, screen.size.width - 20));
  std::weak_ptr<NRMidImageController> weak = me();
  // The placeholder is left to a timer so that getImageFromNetWork below can clear loading_ first;
  // with a cached picture doDisplayDefaultImage then does nothing.
  delayTimer_ = pf::core::Timer::scheduled(0, false, [weak](pf::core::Timer&) {
    if (auto c = weak.lock()) c->doDisplayDefaultImage();
  });
  imageScrollView_ = std::make_shared<ImageScrollView>(panel->bounds());
  imageScrollView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  imageScrollView_->setDelegate(std::static_pointer_cast<pf::ui::ScrollViewDelegate>(me()));
  imageScrollView_->setImageScrollDelegate(std::static_pointer_cast<ImageScrollViewDelegate>(me()));
  // Stays hidden until displayImage has a picture to put in it.
  imageScrollView_->setHidden(true);
  imageScrollView_->setSpaceClickCloseView(true);
  panel->addSubview(imageScrollView_);
  activityView_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::White);
  activityView_->setCenter(Point{panel->bounds().midX(), panel->bounds().midY()});
  panel->addSubview(activityView_);
  auto swipe = std::make_shared<pf::ui::SwipeGestureRecognizer>();
  swipe->setDirection(pf::ui::kSwipeDirectionRight);
  swipe->addTarget(me(), &NRMidImageController::onSwipe);
  panel->addGestureRecognizer(swipe);
  // Has to come last, since a cache hit uses the scroll view at once and a miss starts the
  // spinner.
  getImageFromNetWork();
}

// Drops any earlier request, then asks the manager, which either fills cached during the call or
// reports later through the callback. The callback holds the controller weakly, so a pending
// download doesn't keep it alive.
void NRMidImageController::getImageFromNetWork() {
  auto manager = NRImagesManagerV2::sharedInstance();
  if (requestContext_) manager->cancelRequestTarget(me(), requestContext_);
  requestContext_.reset();
  std::weak_ptr<NRMidImageController> weak = me();
  std::shared_ptr<pf::gfx::Image> cached;
  requestContext_ = manager->getImage(&cached, imageUrl_, kRequestSize, false, kImageType, me(),
                                      [weak](const pf::core::Notification& n) {
                                        if (auto c = weak.lock()) c->midImageLoadFinish(n);
                                      });
  if (cached) {
    loading_ = false;
    displayImage(cached, true);
  } else {
    loading_ = true;
    activityView_->startAnimating();
  }
}

void NRMidImageController::doDisplayDefaultImage() {
  if (!loading_) return;
  showDefaultImage(true);
  // showDefaultImage has just added its view on top, which would cover the spinner.
  view()->bringSubviewToFront(activityView_);
  activityView_->startAnimating();
}

void NRMidImageController::showDefaultImage(bool animation) {
  auto panel = view();
  if (imageUIView_) imageUIView_->removeFromSuperview();
  imageUIView_ = std::make_shared<pf::ui::ImageView>(defaultImage_);
  imageUIView_->setUserInteractionEnabled(true);
  imageUIView_->setBackgroundColor(kGreyInMidImageController);
  panel->addSubview(imageUIView_);
  // Without a default image the size is empty, which falls into the small-image case, so a grey
  // square of the fit width still appears.
  imageUIView_->setFrame(defaultImageFrame(defaultImage_ ? defaultImage_->size() : Size{}, panel->bounds().size));
  if (!animation) return;
  slideIn(imageUIView_);
}

// Moves the view in from the panel's right edge while the panel fades in;
// a picture that arrives meanwhile waits for the end.
void NRMidImageController::slideIn(const std::shared_ptr<pf::ui::View>& moving) {
  auto panel = view();
  const Rect place = moving->frame();
  Rect start = place;
  start.origin.x = panel->bounds().size.width;
  moving->setFrame(start);
  // The spinner travels with the placeholder or a GIF view but not with the scroll view.
  const bool withIndicator = moving == imageUIView_ && activityView_;
  if (withIndicator) activityView_->setCenter(Point{start.midX(), start.midY()});
  panel->setAlpha(0.1);
  // From here until the completion block, midImageLoadFinish only stores its result, since showing
  // it would replace the view that is moving.
  delayShowImage_ = true;
  std::weak_ptr<NRMidImageController> weak = me();
  std::weak_ptr<pf::ui::View> weakMoving = moving;
  pf::ui::View::animateWithDuration(
      kSlideDuration,
      [weak, weakMoving, place, withIndicator] {
        auto c = weak.lock();
        auto v = weakMoving.lock();
        if (!c || !v) return;
        c->view()->setAlpha(1.0);
        v->setFrame(place);
        if (withIndicator) c->activityView_->setCenter(Point{place.midX(), place.midY()});
      },
      [weak](bool) {
        if (auto c = weak.lock()) c->doEndedMidImageAnimation();
      });
}

// Ends the slide and shows what was parked meanwhile. The flag is cleared before displaying, and a
// GIF takes precedence over a still.
void NRMidImageController::doEndedMidImageAnimation() {
  if (delayShowImage_) {
    delayShowImage_ = false;
    if (isGifImage_ && gifPath_ && !gifPath_->empty()) {
      displayImageGif(gifPath_, false);
    } else if (imageForShow_) {
      // Takes the picture out of the field first, so that it isn't kept there or shown a second
      // time.
      auto image = std::move(imageForShow_);
      imageForShow_.reset();
      displayImage(image, false);
    }
  }
  delayShowImage_ = false;
}

// Ends the request and the spinner whatever the outcome. An unusable response returns early,
// leaving a placeholder that is already on screen in place.
void NRMidImageController::midImageLoadFinish(const pf::core::Notification& n) {
  if (requestContext_) NRImagesManagerV2::sharedInstance()->cancelRequestTarget(me(), requestContext_);
  requestContext_.reset();
  activityView_->stopAnimating();
  loading_ = false;
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || !response->isUsable()) return;
  if (response->isGif() && response->gifPath() && !response->gifPath()->empty()) {
    isGifImage_ = true;
    gifPath_ = response->gifPath();
    // During a slide the stored gifPath_ is enough, because doEndedMidImageAnimation picks it up
    // from there.
    if (!delayShowImage_) displayImageGif(gifPath_, false);
    return;
  }
  if (!response->image()) return;
  if (delayShowImage_)
    imageForShow_ = response->image();
  else
    displayImage(response->image(), false);
}

// Replaces the placeholder with the scroll view, sized to the picture but limited in each
// direction separately. In a 400 x 300 panel, with the scroll view still at full height, a 200 x
// 500 picture gets a 200 x 300 frame at x 100, y 0.
void NRMidImageController::displayImage(const std::shared_ptr<const pf::gfx::Image>& image, bool animation) {
  if (imageUIView_) {
    imageUIView_->removeFromSuperview();
    imageUIView_.reset();
  }
  if (!image || !imageScrollView_) return;
  auto panel = view();
  imageScrollView_->setHidden(false);
  imageScrollView_->displayImage(image, false);
  const Size p = panel->bounds().size;
  const double w = std::min(fitWidth(p.width), image->size().width);
  const double h = std::min(image->size().height, imageScrollView_->frame().size.height);
  Rect f(0, 0, w, h);
  if (p.width > w) f.origin.x = (p.width - w) / 2;
  if (p.height > h) f.origin.y = (p.height - h) / 2;
  imageScrollView_->setFrame(f);
  imageScrollView_->lockTheMidImageScale();
  imageScrollView_->setNeedsLayout();
  imageScrollView_->layoutIfNeeded();
  // slideIn takes the current frame as its destination, so the final frame must be set before
  // this.
  if (animation) slideIn(imageScrollView_);
}

// Shows the GIF in a fresh imageUIView_ and hides the scroll view. The first decoded image gives
// the size and something to show, while NRGifManager takes over the view for the animation.
void NRMidImageController::displayImageGif(const std::optional<std::string>& path, bool animation) {
  // This check, together with the isGifImage_ test further down, guarantees that path has a value
  // where it is dereferenced.
  if (isGifImage_ && !path) return;
  if (imageUIView_) {
    imageUIView_->setImage(nullptr);
    imageUIView_->removeFromSuperview();
    imageUIView_.reset();
  }
  if (imageScrollView_) imageScrollView_->setHidden(true);
  if (!isGifImage_) return;
  auto panel = view();
  auto first = pf::gfx::decodeImageFile(*path);
  imageUIView_ = std::make_shared<pf::ui::ImageView>(first);
  imageUIView_->setUserInteractionEnabled(true);
  // With all four margins flexible, the view stays centred when the panel changes size.
  imageUIView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin | pf::ui::kAutoresizingFlexibleRightMargin |
                                    pf::ui::kAutoresizingFlexibleTopMargin | pf::ui::kAutoresizingFlexibleBottomMargin);
  imageUIView_->setBackgroundColor(kGreyInMidImageController);
  NRGifManager::shareInstance()->decodeGif(imageUIView_, *path);
  Rect b(Point{}, pictures_ui::fitDown(first ? first->size() : Size{}, panel->bounds().size));
  imageUIView_->setBounds(b);
  panel->addSubview(imageUIView_);
  centerDisplayImage();
  if (animation) slideIn(imageUIView_);
}

void NRMidImageController::centerDisplayImage() {
  if (!imageUIView_) return;
  const Rect b = view()->bounds();
  imageUIView_->setCenter(Point{b.midX(), b.midY()});
}

void NRMidImageController::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event&) {
  if (touches.empty() || !touches.front()) return;
  // The delegate may release the controller while handling the close, so this reference keeps it
  // alive until the method returns.
  auto keep = me();
  auto touched = touches.front()->view();
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // A touch counts as on the picture if it hits the placeholder or GIF view, the scroll view or
  // the image view inside it; any other touch closes the panel.
  const bool onPicture = touched && ((imageUIView_ && touched == imageUIView_) ||
                                     (imageScrollView_ && (touched == imageScrollView_ ||
                                                           touched == imageScrollView_->imageView())));
  if (!onPicture) {
    delegate->midImageDidClose();
    return;
  }
  std::shared_ptr<const pf::gfx::Image> picture;
  if (isGifImage_ && imageUIView_)
    picture = imageUIView_->image();
  else if (imageScrollView_ && imageScrollView_->imageView())
    picture = imageScrollView_->imageView()->image();
  // While nothing has loaded, the default image is handed over instead.
  if (!picture) picture = defaultImage_;
  delegate->openOriginImage(imageUrl_, msgRecord_, std::const_pointer_cast<pf::gfx::Image>(picture), 1);
}

void NRMidImageController::onSwipe(pf::ui::GestureRecognizer& recognizer) {
  auto* swipe = dynamic_cast<pf::ui::SwipeGestureRecognizer*>(&recognizer);
  if (!swipe || !(swipe->direction() & pf::ui::kSwipeDirectionRight)) return;
  if (auto d = delegate_.lock()) d->midImageDidClose();
}

// Runs the slide in reverse: the picture moves out past the right edge, keeping its y and size, as
// the panel fades to 0. Views are neither removed nor the delegate told here, and the weak
// references let both views go away early.
void NRMidImageController::ShowImageEndedAnimation(bool animated) {
  if (!animated) return;
  std::shared_ptr<pf::ui::View> moving = isGifImage_ ? std::static_pointer_cast<pf::ui::View>(imageUIView_)
                                                     : std::static_pointer_cast<pf::ui::View>(imageScrollView_);
  if (!moving) return;
  auto panel = view();
  Rect to = moving->frame();
  to.origin.x = panel->bounds().size.width;
  std::weak_ptr<pf::ui::View> weakMoving = moving;
  std::weak_ptr<pf::ui::View> weakPanel = panel;
  pf::ui::View::animateWithDuration(kSlideDuration, [weakMoving, weakPanel, to] {
    if (auto v = weakMoving.lock()) v->setFrame(to);
    if (auto p = weakPanel.lock()) p->setAlpha(0);
  });
}
