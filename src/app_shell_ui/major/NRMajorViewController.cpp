/*
 * Runs the root page: a left side with the tabs, an operation area, a skin background and an
 * optional skin chooser. initUI builds these parts and releaseMembers takes them down, also
 * telling the link router and the music hook. Further screens come from NRPageFactory and are then
 * pushed, presented or laid over the page. Background changes go through setBgGroundView, which
 * either sets the picture at once or fades it in on a second image view and settles it when the
 * animation stops. bShowBging_ is true during such a fade and turns away another one.
 */
#include "app_shell_ui/NRMajorViewController.h"

#include <algorithm>
#include <cmath>

#include "app_shell/UINavigationControllerCustomAnimation.h"
#include "app_shell_ui/NRMusicPanelHook.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRPushBannerInsideJumpViewController.h"
#include "app_shell_ui/NRRightSideView.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/NRShellHooks.h"
#include "app_shell_ui/NRUserGuideViewController.h"
#include "foundation/NRConfig.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Application.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"
#include "pf/ui/NavigationController.h"

using pf::gfx::Rect;

NRMajorViewController::NRMajorViewController() = default;

NRMajorViewController::~NRMajorViewController() = default;

// Both areas begin at x 548 and fill the rest of the width: 548 + 220 = 768 upright and 548 + 476
// = 1024 in landscape.
Rect NRMajorViewController::operationAreaFrame(int orientation) {
  return pf::ui::isPortrait(orientation) ? Rect(548, 0, 220, 948) : Rect(548, 0, 476, 692);
}

void NRMajorViewController::loadView() {
  auto root = std::make_shared<pf::ui::View>(fullAreaForOrientation(statusBarOrientation()));
  root->setBackgroundColor(pf::gfx::Color::rgb255(70, 82, 96));
  root->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  setView(root);
}

void NRMajorViewController::initMembers() {
  // The base class sets itself up before the page adds its own views.
  NRBaseUIViewController::initMembers();
  initUI();
}

void NRMajorViewController::initUI() {
  const int orientation = statusBarOrientation();
  auto root = view();
  auto self = std::static_pointer_cast<NRMajorViewController>(shared_from_this());
  if (!leftSideView_) {
    const Rect b = root->bounds();
    leftSideView_ = NRLeftSideView::initWithFrame(Rect(b.origin.x, b.origin.y, NRLeftSideView::kWidth, b.size.height),
                                                  self);
    // The delegate is in place before the home page is selected, so callbacks from that first
    // switch can reach the page.
    leftSideView_->setDelegate(self);
    switchHomePage();
    root->addSubview(leftSideView_);
  }
  // The 1024 square covers the page in both orientations, so rotation need not resize it. It
  // darkens the background slightly and lets touches through.
  bgMaskView_ = std::make_shared<pf::ui::View>(Rect(0, 0, 1024, 1024));
  bgMaskView_->setBackgroundColor(pf::gfx::Color::black());
  bgMaskView_->setAlpha(0.1);
  bgMaskView_->setUserInteractionEnabled(false);
  // The left side must already be in the root view here, as it is the reference for the insertion.
  // Placed above it, the mask would darken the left side as well.
  root->insertSubviewBelow(bgMaskView_, leftSideView_);
  if (!operationAreaView_) {
    operationAreaView_ = NRPageFactory::makeOperationArea(operationAreaFrame(orientation));
    // A registered maker may return null, and the page then goes without an operation area.
    if (operationAreaView_) root->addSubview(operationAreaView_);
  }
  rightSideProtocol();
  becomeFirstResponder();
  // Links from banners and pushes act on the root page while it stands.
  NRPushBannerInsideJumpViewController::sharedInstance()->setMainViewController(self);
  if (auto music = NRMusicPanelHook::hook()) music->rootPageDidBuild(self);
  // No fade is wanted for the first picture. If there is none, the root view's plain colour stays
  // visible.
  if (auto picture = NRShellHooks::mainBackgroundImage(orientation)) setBgGroundView(orientation, picture, false);
}

void NRMajorViewController::releaseMembers() {
  // The superview holds a reference too, so resetting the member alone would leave the view on
  // screen. Null members are accepted.
  auto drop = [](auto& member) {
    if (member) member->removeFromSuperview();
    member.reset();
  };
  // The message views are destroyed while the left side still exists; after the drop there is
  // nothing left to call.
  if (leftSideView_) leftSideView_->destroyMsgViews();
  drop(leftSideView_);
  drop(operationAreaView_);
  drop(bgMaskView_);
  drop(bgGroundView_);
  drop(bgGroundViewNull_);
  if (skinMainView_) closeSkinMainView();
  // A fade may still be running. Its stop callback returns early once bgGroundViewNull_ is gone,
  // so without this reset the flag would stay true and a rebuilt page would refuse each new fade.
  bShowBging_ = false;
  if (auto music = NRMusicPanelHook::hook()) music->rootPageDidRelease();
  auto router = NRPushBannerInsideJumpViewController::sharedInstance();
  // The router is cleared only if it still points here, because another root page may have
  // registered itself meanwhile.
  if (router->mainViewController().get() == this) router->setMainViewController(nullptr);
  NRBaseUIViewController::releaseMembers();
}

// ---- left side ----

void NRMajorViewController::toolsButtonDidClick(int tag) {
  // Tag 9 presents the settings in a form sheet, inside a navigation controller of their own; tag
  // 8 opens the editor. Other tags do nothing.
  if (tag == 9) {
    NRScreenRequest request;
    request.kind = NRScreenKind::Settings;
    auto settings = NRPageFactory::makeScreen(request);
    if (!settings) return;
    auto wrapper = pf::ui::NavigationController::create(settings);
    wrapper->setModalPresentationStyle(pf::ui::ModalPresentationStyle::FormSheet);
    presentViewController(wrapper, true);
  } else if (tag == 8) {
    // The editor hosts itself on the page (setPostViewController) when it shows.
    NRScreenRequest request;
    request.kind = NRScreenKind::Editor;
    if (auto editor = NRPageFactory::makeScreen(request)) setPostViewController(editor);
  }
}

void NRMajorViewController::tabPageWillChange() {
  hideMidImageView();
  if (auto right = existingRightSide()) right->rightSideViewClose();
}

void NRMajorViewController::onMyMicroGroupClicked() {
  NRScreenRequest request;
  request.kind = NRScreenKind::MicroGroupRoot;
  auto nav = navigationController();
  // Pushing needs both a navigation controller and a screen. Without the first, the new screen is
  // simply dropped.
  if (auto screen = NRPageFactory::makeScreen(request); nav && screen)
    UINavigationControllerCustomAnimation::pushViewControllerCustomAnimated(*nav, screen);
}

// ---- navigation entries ----

void NRMajorViewController::switchToPage(int pageType, int tabIndex) {
  // Ignored while the left side does not exist, as before initUI or after releaseMembers.
  if (leftSideView_) leftSideView_->switchToPage(pageType, tabIndex);
}

void NRMajorViewController::showPictureBlog(std::int64_t channelId) {
  NRScreenRequest request;
  request.kind = NRScreenKind::PictureFlow;
  request.channelId = channelId;
  auto nav = navigationController();
  if (auto screen = NRPageFactory::makeScreen(request); nav && screen)
    UINavigationControllerCustomAnimation::pushViewControllerCustomAnimated(*nav, screen);
}

// The common end of the map entries below. The request is taken by value, so kind can be set here
// without touching the caller's copy. The entries set dataType to 1 for tweets and 2 for users.
void NRMajorViewController::showMap(NRScreenRequest request) {
  request.kind = NRScreenKind::Map;
  showMapViewController(NRPageFactory::makeScreen(request));
}

void NRMajorViewController::showMapViewAroundTweet() {
  NRScreenRequest r;
  r.dataType = 1;
  showMap(r);
}

void NRMajorViewController::showMapViewAroundUser() {
  NRScreenRequest r;
  r.dataType = 2;
  showMap(r);
}

void NRMajorViewController::showMapViewAroundTweetWithLatitude(double latitude, double longitude) {
  // Differs from showMapViewAroundTweet only in giving the coordinates; there they keep the
  // request's defaults.
  NRScreenRequest r;
  r.dataType = 1;
  r.latitude = latitude;
  r.longitude = longitude;
  showMap(r);
}

void NRMajorViewController::showMapViewAroundUserWithLatitude(double latitude, double longitude) {
  NRScreenRequest r;
  r.dataType = 2;
  r.latitude = latitude;
  r.longitude = longitude;
  showMap(r);
}

void NRMajorViewController::showMapViewWithNeighbourhoodTweets(const pf::core::ObjectRef& messages,
                                                               const pf::core::ObjectRef& location) {
  NRScreenRequest r;
  r.dataType = 1;
  // This field carries messages here, users in the next method and the map screen itself in the
  // guide request, so its content must be read together with kind and dataType.
  r.neighbours = messages;
  r.location = location;
  showMap(r);
}

void NRMajorViewController::showMapViewWithNeighbourhoodUsers(const pf::core::ObjectRef& users,
                                                              const pf::core::ObjectRef& location, int gender) {
  NRScreenRequest r;
  r.dataType = 2;
  r.neighbours = users;
  r.location = location;
  r.gender = gender;
  showMap(r);
}

void NRMajorViewController::showMapViewController(const std::shared_ptr<pf::ui::ViewController>& map) {
  if (!map) return;
  // The guide branch returns before the push below. The map then travels inside the guide's
  // request, and pushing it as well would show it twice.
  if (NRConfig::isNeedShowMapGuide()) {
    // A controller can present only one other at a time, so the present one leaves first, without
    // animation.
    if (presentedViewController()) dismissViewControllerAnimated(false);
    NRScreenRequest request;
    request.kind = NRScreenKind::MapGuide;
    request.neighbours = map;  // the guide shows this map when the user leaves it
    if (auto guide = NRPageFactory::makeScreen(request)) presentViewController(guide, true);
    NRConfig::haveShownMapGuide();
    return;
  }
  if (auto nav = navigationController()) UINavigationControllerCustomAnimation::pushViewControllerCustomAnimated(*nav, map);
}

void NRMajorViewController::alwaysShowUserGuide() {
  // Whatever is presented gives way to the guide. Unlike the map guide, this one is shown without
  // asking NRConfig.
  if (presentedViewController()) dismissViewControllerAnimated(false);
  presentViewController(NRUserGuideViewController::create(), false);
}

void NRMajorViewController::setEditProfileController(const std::shared_ptr<pf::ui::ViewController>& editor) {
  // A non-null editor is taken only when none is held, and null removes the held one. Passing a
  // second editor while the first is open changes nothing, so a replacement needs a null call in
  // between.
  if (!editProfileController_ && editor) {
    editProfileController_ = editor;
    editor->view()->setFrame(fullAreaForOrientation(interfaceOrientation()));
    // Only the editor's view is added here, and the rotation methods at the end pass the turns on
    // to its controller by hand.
    view()->addSubview(editor->view());
  } else if (editProfileController_ && !editor) {
    editProfileController_->view()->removeFromSuperview();
    editProfileController_.reset();
  }
}

// ---- skin background ----

void NRMajorViewController::getBgGroundView() {
  // The two image views are made once, on first use, and kept until releaseMembers.
  if (bgGroundView_) return;
  auto root = view();
  bgGroundView_ = std::make_shared<pf::ui::ImageView>(root->bounds());
  bgGroundView_->setTag(kBackgroundTag);
  // The negative depths keep both views behind the rest of the page. The fading view at -19 lies
  // just in front of the settled one at -20, so a new picture appears over the old.
  bgGroundView_->layer()->setZPosition(-20);
  bgGroundView_->setUserInteractionEnabled(false);
  root->insertSubviewAt(bgGroundView_, 0);
  bgGroundViewNull_ = std::make_shared<pf::ui::ImageView>(root->bounds());
  bgGroundViewNull_->setTag(kBackgroundFadeTag);
  bgGroundViewNull_->layer()->setZPosition(-19);
  bgGroundViewNull_->setUserInteractionEnabled(false);
  bgGroundViewNull_->setHidden(true);
  root->insertSubviewAt(bgGroundViewNull_, 1);
}

bool NRMajorViewController::setBgGroundView(int orientation, const std::shared_ptr<const pf::gfx::Image>& picture,
                                            bool animated) {
  // Only a fade can be refused, and only while another is running. An unanimated change, such as
  // the one on rotation, goes through at any time.
  if (bShowBging_ && animated) return false;
  getBgGroundView();
  const bool portrait = pf::ui::isPortrait(orientation);
  const double tw = portrait ? 768 : 1024, th = portrait ? 1004 : 748;
  Rect bounds(0, 0, tw, th);
  if (picture) {
    const pf::gfx::Size size = picture->size();
    // The picture is scaled to cover the target and keeps its proportions. A 1024 by 748 picture
    // held upright gives factors 0.75 and about 1.342; the larger wins, so the bounds become 1374
    // by 1004 and the sides hang over. A picture with a zero side keeps factor 1, which avoids
    // dividing by zero.
    double f = 1;
    if (!(size.width == tw && size.height == th) && size.width > 0 && size.height > 0)
      f = std::max(tw / size.width, th / size.height);
    const double w = std::trunc(f * size.width), h = std::trunc(f * size.height);
    // Truncation can leave a side one point short, so neither side may fall below the target.
    bounds = Rect(0, 0, std::max(w, tw), std::max(h, th));
  }
  const pf::gfx::Point centre(tw / 2, th / 2);
  if (!animated) {
    bgGroundView_->setBounds(bounds);
    bgGroundView_->setCenter(centre);
    bgGroundView_->setImage(picture);
    // Emptying the fading view also settles a fade in progress: its stop callback finds no picture
    // to copy and cannot overwrite the one just set.
    bgGroundViewNull_->setImage(nullptr);
    bgGroundViewNull_->setHidden(true);
    return true;
  }
  bgGroundViewNull_->setBounds(bounds);
  bgGroundViewNull_->setCenter(centre);
  bgGroundViewNull_->setImage(picture);
  // The fade starts at 0.2 over the old picture, which stays in bgGroundView_ until the callback
  // replaces it.
  bgGroundViewNull_->setAlpha(0.2);
  bgGroundViewNull_->setHidden(false);
  bShowBging_ = true;
  auto fading = bgGroundViewNull_;
  // The page may be released during the fade, so the callback holds it weakly and does nothing
  // once it is gone.
  std::weak_ptr<NRMajorViewController> weak = std::static_pointer_cast<NRMajorViewController>(shared_from_this());
  pf::ui::View::beginAnimations(kBackgroundAnimation);
  pf::ui::View::setAnimationDuration(kBackgroundFadeDuration);
  pf::ui::View::setAnimationDelegate(weak);
  pf::ui::View::setAnimationDidStopCallback(
      [weak](const std::string& id, bool finished, const pf::core::Value&) {
        if (auto page = weak.lock()) page->animationDidStopSetBg(id, finished);
      });
  fading->setAlpha(1);
  pf::ui::View::commitAnimations();
  return true;
}

// Whether the animation finished is ignored on purpose of state: an interrupted fade must settle
// too, or bShowBging_ would stay true and block later ones.
void NRMajorViewController::animationDidStopSetBg(const std::string& animationID, bool) {
  if (animationID != kBackgroundAnimation || !bgGroundViewNull_) return;
  // The picture moves to the settled view together with its bounds and centre, since it was sized
  // for the fading view. With no picture there, the settled view keeps what it shows.
  if (bgGroundViewNull_->image()) {
    bgGroundView_->setBounds(bgGroundViewNull_->bounds());
    bgGroundView_->setCenter(bgGroundViewNull_->center());
    bgGroundView_->setImage(bgGroundViewNull_->image());
    bgGroundViewNull_->setImage(nullptr);
  }
  bgGroundViewNull_->setHidden(true);
  bShowBging_ = false;
}

// ---- skin chooser ----

void NRMajorViewController::showSkinMainView() {
  auto root = view();
  // Editing in the page ends first.
  if (auto first = std::dynamic_pointer_cast<pf::ui::View>(pf::ui::Responder::currentFirstResponder());
      first && first->isDescendantOfView(root.get()))
    first->resignFirstResponder();
  // An open chooser is closed first, so there is at most one on the page.
  if (skinMainView_) closeSkinMainView();
  skinMainView_ = NRShellHooks::makeSkinChooser(root->bounds());
  // The hook may supply no chooser, and then the page stays as it is.
  if (!skinMainView_) return;
  skinMainView_->setBackgroundColor(pf::gfx::Color::clear());
  skinMainView_->setDelegate(std::static_pointer_cast<NRMajorViewController>(shared_from_this()));
  root->addSubview(skinMainView_);
  skinMainView_->showSkinContentWithAnimations();
}

void NRMajorViewController::closeSkinMainView() {
  if (!skinMainView_) return;
  // The member is emptied before the view is touched, so a nested call returns at the check above.
  // The local pointer keeps the chooser alive until its delegate is cleared and it has left the
  // page.
  auto chooser = std::move(skinMainView_);
  chooser->setDelegate({});
  chooser->removeFromSuperview();
}

// Fades to the given picture. False means that a fade was still running and the picture was not
// taken, so the caller has to ask again.
bool NRMajorViewController::switchBgImage(const std::shared_ptr<const pf::gfx::Image>& image) {
  return setBgGroundView(statusBarOrientation(), image, true);
}

// Fades to the picture the shell supplies for the current orientation, with the same false result
// during a running fade.
bool NRMajorViewController::switchBgImage() {
  const int orientation = statusBarOrientation();
  return setBgGroundView(orientation, NRShellHooks::mainBackgroundImage(orientation), true);
}

// ---- foreground and rotation ----

void NRMajorViewController::serviceWillEnterForeground() {
  NRBaseUIViewController::serviceWillEnterForeground();
  if (skinMainView_) skinMainView_->serviceWillEnterForeground();
}

void NRMajorViewController::willAnimateRotationToInterfaceOrientation(int orientation, double duration) {
  NRBaseUIViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
  if (editProfileController_) editProfileController_->willRotateToInterfaceOrientation(orientation, duration);
  if (leftSideView_) leftSideView_->UpdateToInterfaceOrientation(orientation);
  // The frames follow the orientation passed in, which is the one being turned to. Turning to 3,
  // for example, widens the operation area from 220 to 476 points.
  if (operationAreaView_) operationAreaView_->setFrame(operationAreaFrame(orientation));
  if (skinMainView_) skinMainView_->willRotateToInterfaceOrientation(orientation);
  // The cover size differs between upright and landscape, so the picture is fetched and fitted
  // again. Being unanimated, this works even in the middle of a fade.
  if (auto picture = NRShellHooks::mainBackgroundImage(orientation)) setBgGroundView(orientation, picture, false);
}

void NRMajorViewController::didRotateFromInterfaceOrientation(int fromOrientation) {
  NRBaseUIViewController::didRotateFromInterfaceOrientation(fromOrientation);
  if (editProfileController_) editProfileController_->didRotateFromInterfaceOrientation(fromOrientation);
}
