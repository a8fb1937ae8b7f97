/*
 * Shows the launch picture over a background chosen by orientation and posts
 * kNotificationSplashTimeOut when its time is up. The picture comes from the installed picture
 * source or, without one, from NRLogicService, and a built-in image stands in when neither gives
 * any. An animated splash ends with its fade-in and a still one with a one-shot timer, so a view
 * uses one of the two, not both.
 */
#include "app_shell_ui/NRSplashView.h"

#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

namespace {

NRSplashView::PictureSource& pictureSource() {
  static NRSplashView::PictureSource source;
  return source;
}

int statusBarOrientationInSplashView() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }

double pictureTop(int orientation) { return pf::ui::isPortrait(orientation) ? 100 : 0; }

void postTimeOut() { pf::core::NotificationCenter::defaultCenter().post(kNotificationSplashTimeOut); }

}  // namespace

// The source is shared by all splash views and read once while create() runs, so it has to be set
// before that. An empty function selects the NRLogicService picture again.
void NRSplashView::setPictureSource(PictureSource source) { pictureSource() = std::move(source); }

NRSplashView::NRSplashView(const Rect& frame) : pf::ui::View(frame) {}

NRSplashView::~NRSplashView() {
  if (timer_) timer_->invalidate();
}

std::shared_ptr<NRSplashView> NRSplashView::create(const Rect& frame, bool isAnimated) {
  // The build steps can't move into the constructor: they call shared_from_this(), which needs a
  // shared_ptr that already owns the view.
  auto view = std::make_shared<NRSplashView>(frame);
  view->createBkgView();
  view->createCustomizeSplashImage(isAnimated);
  return view;
}

void NRSplashView::createBkgView() {
  if (bkgView_) return;
  const bool portrait = pf::ui::isPortrait(statusBarOrientationInSplashView());
  bkgView_ = std::make_shared<pf::ui::ImageView>(portrait ? Rect(0, 0, 768, 1004) : Rect(0, 0, 1024, 748));
  bkgView_->setImage(pf::gfx::imageNamed(portrait ? kPortraitImage : kLandscapeImage));
  addSubview(bkgView_);
  sendSubviewToBack(bkgView_);
}

void NRSplashView::createCustomizeSplashImage(bool isAnimated) {
  const auto& source = pictureSource();
  std::shared_ptr<pf::gfx::Image> picture =
      source ? source() : NRLogicService::shareService()->getSplashScreenImage();
  const double y = pictureTop(statusBarOrientationInSplashView());
  const double width = bounds().size.width;
  if (picture) {
    campaign_ = true;
    // The frame is half the picture's size, centred: a 1536 wide picture is shown 768 wide, at x
    // 128 in a 1024 wide view.
    const double w = picture->size().width / 2, h = picture->size().height / 2;
    pictureView_ = std::make_shared<pf::ui::ImageView>(Rect((width - w) / 2, y, w, h));
    pictureView_->setImage(picture);
  } else {
    pictureView_ = std::make_shared<pf::ui::ImageView>(Rect((width - 768) / 2, y, 768, 635));
    pictureView_->setImage(pf::gfx::imageNamed(kBuiltInImage));
  }
  if (isAnimated) {
    doSplashAnimation();
    return;
  }
  if (!pictureView_->superview()) addSubview(pictureView_);
  // A strong capture would keep the view alive until the timer fired, and the destructor could not
  // cancel it early.
  std::weak_ptr<NRSplashView> weak = std::static_pointer_cast<NRSplashView>(shared_from_this());
  timer_ = pf::core::Timer::scheduled(kSplashDuration, false, [weak](pf::core::Timer&) {
    if (auto self = weak.lock()) self->timerFired();
  });
}

void NRSplashView::doSplashAnimation() {
  pictureView_->setAlpha(0);
  auto picture = pictureView_;
  auto self = std::static_pointer_cast<NRSplashView>(shared_from_this());
  pf::ui::View::animateWithDuration(
      kSplashDuration,
      [self, picture] {
        self->addSubview(picture);
        picture->setAlpha(1);
      },
      [](bool) { postTimeOut(); });
}

void NRSplashView::timerFired() {
  timer_.reset();
  postTimeOut();
}

void NRSplashView::willAnimateRotationToInterfaceOrientation(int orientation) {
  if (!pf::ui::isPortrait(orientation) && !pf::ui::isLandscape(orientation)) return;
  const bool portrait = pf::ui::isPortrait(orientation);
  if (bkgView_) {
    bkgView_->setFrame(portrait ? Rect(0, 0, 768, 1004) : Rect(0, 0, 1024, 748));
    bkgView_->setImage(pf::gfx::imageNamed(portrait ? kPortraitImage : kLandscapeImage));
  }
  if (pictureView_) {
    Rect f = pictureView_->frame();
    // Centring reads the current bounds, so they must already have the new width here; only y
    // follows the orientation passed in.
    f.origin.x = (bounds().size.width - f.size.width) / 2;
    f.origin.y = pictureTop(orientation);
    pictureView_->setFrame(f);
  }
}
