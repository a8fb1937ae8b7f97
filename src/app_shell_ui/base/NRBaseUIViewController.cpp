/*
 * Gives the iPad pages their shared behaviour: it turns taps on timeline items into panels and
 * screens, and keeps the open panels in step with rotation and with each other. A tap enters
 * through OnItemClick, which first lets a half-screen web panel go and then routes by item type to
 * the right panel, the web panel, a picture viewer or a screen pushed on the navigation stack.
 * Panels are made on demand and held in members until their own close step or releaseMembers drops
 * them. Observers and delayed work hold the page weakly. initMembers must run before the page
 * answers the right panel's notifications.
 */
#include "app_shell_ui/NRBaseUIViewController.h"

#include <algorithm>

#include "app_shell/NRPicPreviewView.h"
#include "app_shell/UINavigationControllerCustomAnimation.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRMidImageViewer.h"
#include "app_shell_ui/NRMusicPanelHook.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideView.h"
#include "app_shell_ui/NRScreenPage.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/NRWebPanel.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/ui/Application.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/View.h"
#include "pf/ui/Window.h"
#include "richtext/NRClickItem.h"

using pf::gfx::Rect;

NRiPadWebViewDelegate::~NRiPadWebViewDelegate() = default;
NRMidImageDelegate::~NRMidImageDelegate() = default;
NRRightSideActionDelegate::~NRRightSideActionDelegate() = default;

namespace {

// Runs `action` on the controller after `delay` seconds, if it still lives.
template <class F>
void after(const std::shared_ptr<NRBaseUIViewController>& controller, double delay, F action) {
  // A weak reference, so that a pending timer does not prolong the life of a page that has been
  // closed.
  std::weak_ptr<NRBaseUIViewController> weak = controller;
  pf::core::Timer::scheduled(delay, false, [weak, action](pf::core::Timer&) {
    if (auto c = weak.lock()) action(*c);
  });
}

}  // namespace

NRBaseUIViewController::NRBaseUIViewController() = default;

NRBaseUIViewController::~NRBaseUIViewController() {
  // Observers are keyed by the page's address, so they must go before that address can be reused
  // by another object.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The hook is told without a page argument, because shared_from_this can no longer give one
  // during destruction.
  if (auto music = NRMusicPanelHook::hook()) music->pageDidGo();
}

// Works only while a shared_ptr owns the page. The constructor and the destructor must therefore
// not call anything that goes through self().
std::shared_ptr<NRBaseUIViewController> NRBaseUIViewController::self() {
  return std::static_pointer_cast<NRBaseUIViewController>(shared_from_this());
}

int NRBaseUIViewController::statusBarOrientation() {
  return pf::ui::Application::sharedApplication().statusBarOrientation();
}

// Gives null when there is no key window, or when the screen on top is not derived from this
// class. With a navigation controller at the root, its top screen is the one that counts.
std::shared_ptr<NRBaseUIViewController> NRBaseUIViewController::topPage() {
  auto window = pf::ui::Application::sharedApplication().keyWindow();
  if (!window) return nullptr;
  auto root = pf::ui::ViewController::rootViewController(*window);
  if (auto nav = std::dynamic_pointer_cast<pf::ui::NavigationController>(root))
    return std::dynamic_pointer_cast<NRBaseUIViewController>(nav->topViewController());
  return std::dynamic_pointer_cast<NRBaseUIViewController>(root);
}

// Each height is 20 points short of the full screen, which leaves the status bar's strip free: 768
// - 20 = 748 in landscape and 1024 - 20 = 1004 in portrait.
Rect NRBaseUIViewController::fullAreaForOrientation(int orientation) {
  return pf::ui::isLandscape(orientation) ? Rect(0, 0, 1024, 748) : Rect(0, 0, 768, 1004);
}

void NRBaseUIViewController::viewDidLoad() {
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
}

// ---- notifications ----

void NRBaseUIViewController::registNotificationAndInitData() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* key = this;
  // Clearing the key first lets this run again without a notification being handled twice. It also
  // drops the two observers of an open web panel, which share the key, so releaseMembers should
  // come before a repeated call.
  center.removeObserver(key);
  // The centre keeps these handlers for as long as they are registered. A strong capture would
  // keep the page alive with them, and the destructor that removes them would not run.
  std::weak_ptr<NRBaseUIViewController> weak = self();
  auto toRight = [weak](const pf::core::Notification&) {
    // existingRightSide is asked instead of rightSideProtocol(), which would build a panel when
    // there is none.
    if (auto c = weak.lock())
      if (auto right = c->existingRightSide()) right->rightSideViewShouldClose();
  };
  center.addObserver(key, kNotificationForDisappearSecondPageWhenPortrait, toRight);
  center.addObserver(key, kiPadDavevuzCloseRightViewWhenSwitchHalfPortraitNotification, toRight);
  auto musicToBack = [weak](const pf::core::Notification&) {
    auto c = weak.lock();
    auto music = NRMusicPanelHook::hook();
    if (c && music) music->sendPanelToBack(c, false);
  };
  center.addObserver(key, kNotificationRightRemoved, musicToBack);
  center.addObserver(key, kNotificationRightSideViewWillMove, musicToBack);
  // An id left in this list would make playAudio ignore the taps on that message.
  audioAnimating_.clear();
}

// ---- taps ----

bool NRBaseUIViewController::itemCanSelect() {
  // The same test as in OnItemClick, but asking does not count as a tap. Before the first tap
  // there is no time to compare with, so it passes.
  if (!lastSelectTime_) return true;
  return pf::core::monotonicNow() - *lastSelectTime_ >= kTapInterval;
}

void NRBaseUIViewController::closeFirst() {
  // The page itself is the object of the notification. openWebPanel registers for that same
  // object, so the panels of other pages do not answer.
  pf::core::NotificationCenter::defaultCenter().post(kNRiPadWebViewShouldCloseNotification, pf::core::Value(self()));
  hideMidImageView();
}

void NRBaseUIViewController::OnItemClick(const std::shared_ptr<NRClickItem>& item) {
  const double now = pf::core::monotonicNow();
  // A refused tap does not move lastSelectTime_, so someone who keeps tapping fast still gets one
  // tap through per kTapInterval. A tap with a null item is recorded, though, and holds back the
  // next one.
  if (lastSelectTime_ && now - *lastSelectTime_ < kTapInterval) return;
  lastSelectTime_ = now;
  if (!item) return;

  // This lets go only a panel aligned with the detail page. The branches that call closeFirst also
  // close a panel in the other modes.
  iPadWebViewShouldCloseWhenHalfScreen();
  switch (item->type()) {
    case NRClickItemTypeAudio: {
      // The casts in this switch are unchecked: what type() returns has to match the real class of
      // the item.
      auto& audio = static_cast<NRClickAudio&>(*item);
      playAudio(audio.msgRecord(), audio.audioUrl(), audio.audioName(), audio.audioAuthor(), audio.imageView());
      break;
    }
    case NRClickItemTypeVideo: {
      auto& video = static_cast<NRClickVideo&>(*item);
      if (video.videoUrl() && !video.videoUrl()->empty()) showWebViewController(video.videoUrl());
      break;
    }
    case NRClickItemTypePicture: {
      auto& picture = static_cast<NRClickPicture&>(*item);
      showImageView(picture.picUrl(), picture.msgRecord(), picture.defaultImage(), picture.pictureType());
      break;
    }
    case NRClickItemTypeUserInfo: {
      auto& user = static_cast<NRClickUserInfo&>(*item);
      closeFirst();
      // A full account record is preferred to the bare id and nickname. With neither, nothing is
      // pushed.
      if (user.accountRecord()) {
        rightSideProtocol()->rightSideViewPushGuestProfileView(user.accountRecord(), true);
      } else if (user.accountId()) {
        rightSideProtocol()->rightSideViewPushGuestProfileView(user.accountId(), user.nickName(), true);
      }
      break;
    }
    case NRClickItemTypeTweeter: {
      auto& tweet = static_cast<NRClickTweeter&>(*item);
      closeFirst();
      rightSideProtocol()->rightSideViewPushMsgDetailView(tweet.msgRecord(), true, tweet.isKept(), tweet.isFromWq(),
                                                          tweet.isFromAtMe());
      break;
    }
    case NRClickItemTypeTopic: {
      auto& topic = static_cast<NRClickTopic&>(*item);
      closeFirst();
      rightSideProtocol()->rightSideViewPushTopicView(topic.topicData(), true);
      break;
    }
    case NRClickItemTypeAlbum: {
      auto& album = static_cast<NRClickAlbum&>(*item);
      showPhotoAlbum(album.account(), album.accountId());
      break;
    }
    case NRClickItemTypePrivateMessage: {
      auto& message = static_cast<NRClickPrivateMessage&>(*item);
      closeFirst();
      hideFaceKeyBoard();
      rightSideProtocol()->rightSideViewPushPrivateMessageView(message.msgRecord(), true, message.replyBtnFlag());
      break;
    }
    case NRClickItemTypePeltoGroup: {
      auto& group = static_cast<NRClickPeltoGroup&>(*item);
      hideMidImageView();
      const auto& info = group.groupInfo();
      // An item without group info still opens the profile, with id 0 and no name.
      rightSideProtocol()->rightSideViewPushMicroGroupProfileView(info ? info->wqId() : 0,
                                                                  info ? info->wqName() : std::nullopt, true);
      break;
    }
    case NRClickItemTypeTimelineBanner:
      pf::core::NotificationCenter::defaultCenter().post(kNRiPadWebViewShouldCloseNotification,
                                                         pf::core::Value(self()));
      break;
    default:
      break;
  }
}

void NRBaseUIViewController::CloseRight() {
  hideMidImageView();
  hideFaceKeyBoard();
  if (rightSide_) rightSide_->rightSideViewClose();
}

// ---- right panel ----

std::shared_ptr<NRRightSideView> NRBaseUIViewController::rightSideProtocol() {
  // Made on first use and kept until releaseMembers. Code that only wants to act on a panel that
  // is already there tests rightSide_ instead.
  if (!rightSide_) {
    rightSide_ = NRRightSideView::rightSideViewWithRootView(view());
    rightSide_->setActionDelegate(self());
  }
  return rightSide_;
}

// ---- web panel ----

void NRBaseUIViewController::showWebViewController(const std::optional<std::string>& url) {
  // A missing or empty url leaves an open panel as it is, because the old panel is replaced only
  // in openWebPanel.
  if (!url || url->empty()) return;
  openWebPanel(*url, false);
}

void NRBaseUIViewController::showWebViewInFullScreen(const std::optional<std::string>& url) {
  if (!url || url->empty()) return;
  openWebPanel(*url, true);
}

void NRBaseUIViewController::openWebPanel(const std::string& url, bool fullScreen) {
  // The old panel goes at once, without its closing animation. If it still reports the end of an
  // animation later, iPadWebViewCloseAnimationDidStop sees that it is no longer the current one.
  if (webView_) {
    webView_->panelView()->removeFromSuperview();
    webView_.reset();
  }
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* key = this;
  std::weak_ptr<NRBaseUIViewController> weak = self();
  // A panel replaced while open still has its two handlers registered. Without this removal one
  // close request would run iPadWebViewDidClose twice.
  center.removeObserver(key, kNRiPadWebViewShouldCloseNotification);
  center.removeObserver(key, kTimelineBeginDraggingNotification);
  // Registered for this page as the object, so that a close request posted by another page leaves
  // this panel open.
  center.addObserver(
      key, kNRiPadWebViewShouldCloseNotification,
      [weak](const pf::core::Notification&) {
        if (auto c = weak.lock()) c->iPadWebViewDidClose();
      },
      pf::core::Value(self()));
  // Not tied to a sender: iPadWebViewThreeQuarterToHalfScreen looks at the dragged view to tell
  // whether the drag concerns this page.
  center.addObserver(key, kTimelineBeginDraggingNotification, [weak](const pf::core::Notification& n) {
    if (auto c = weak.lock()) c->iPadWebViewThreeQuarterToHalfScreen(n);
  });
  webView_ = NRPageFactory::makeWebPanel(url, fullScreen);
  if (!webView_) return;
  webView_->setDelegate(self());
  if (fullScreen)
    webView_->showInFullScreenMode(view());
  else
    webView_->showInThreeQuarterMode(view());
}

void NRBaseUIViewController::iPadWebViewThreeQuarterToHalfScreen(const pf::core::Notification& n) {
  if (!webView_) return;
  // The dragged view travels in the user info. The panel shrinks only when that view lies inside
  // this page, so a drag in another page's timeline has no effect here.
  auto dragged = n.userInfo[kKeyOfTimelineBeginDraggingNotification].objectAs<pf::ui::View>();
  if (dragged && isViewLoaded() && dragged->isDescendantOfView(view().get()))
    webView_->switchThreeQuarterToHalfScreen(true);
}

void NRBaseUIViewController::iPadWebViewShouldCloseWhenHalfScreen() {
  if (!webView_ || !webView_->isAlignWithDetailPage()) return;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The handlers go before the panel starts to hide. OnItemClick calls this first and may then
  // post the close request through closeFirst; with the handler gone, that request does not start
  // a second close.
  center.removeObserver(static_cast<const void*>(this), kNRiPadWebViewShouldCloseNotification);
  center.removeObserver(static_cast<const void*>(this), kTimelineBeginDraggingNotification);
  // webView_ stays set while the panel slides out; iPadWebViewCloseAnimationDidStop is where it is
  // let go.
  webView_->hideWhenHalfScreen(true);
  if (rightSide_) rightSide_->rightSideViewHostWebPanelWillGo();
}

void NRBaseUIViewController::iPadWebViewDidClose() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // With the handlers removed, a further close request during the animation finds nobody
  // listening.
  center.removeObserver(static_cast<const void*>(this), kNRiPadWebViewShouldCloseNotification);
  center.removeObserver(static_cast<const void*>(this), kTimelineBeginDraggingNotification);
  // This is a different notification from the one that leads here: the first asks for the close,
  // this one reports it, so posting it does not call this method again.
  center.post(kNRiPadWebViewCloseNotification, pf::core::Value(self()));
  if (webView_) webView_->hideWithAnimation(true);
  // The page under the panel is laid out as the window stands now, not as a
  // turn made while the panel was open left it.
  if (rightSide_) rightSide_->rightSideViewHostWebPanelWillGo();
}

void NRBaseUIViewController::iPadWebViewCloseAnimationDidStop(NRWebPanel& panel) {
  // If openWebPanel replaced the panel while it was closing, the call comes from the old one.
  // Going on would take the new panel off the screen.
  if (webView_.get() != &panel) return;
  webView_->panelView()->removeFromSuperview();
  webView_.reset();
  // A turn while the panel slid out still moved the right panel aside for it.
  if (rightSide_) rightSide_->rightSideViewHostWebPanelWillGo();
}

// ---- pictures ----

void NRBaseUIViewController::showImageView(const std::optional<std::string>& url,
                                           const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                           const pf::core::ObjectRef& defaultImage, int pictureType) {
  // Landscape uses the mid viewer, where a second tap on the same picture closes it. Portrait goes
  // to the large viewer, the only one that uses pictureType.
  if (!pf::ui::isPortrait(statusBarOrientation())) {
    if (midImage_ && midImage_->midImageUrl() == url) {
      hideMidImageView();
      return;
    }
    showMidImageView(url, msgRecord, defaultImage);
    return;
  }
  showLargeImageView(url, msgRecord, defaultImage, pictureType);
}

void NRBaseUIViewController::showMidImageView(const std::optional<std::string>& url,
                                              const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                              const pf::core::ObjectRef& defaultImage) {
  // The replaced viewer is taken off the view here because the member is about to forget it. A
  // delayed delete still pending for it compares viewers and leaves the new one alone.
  if (midImage_) midImage_->viewerView()->removeFromSuperview();
  midImage_ = NRPageFactory::makeMidImageViewer(url, msgRecord, defaultImage);
  if (!midImage_) return;
  midImage_->setDelegate(self());
  view()->addSubview(midImage_->viewerView());
}

void NRBaseUIViewController::hideMidImageView() {
  if (!midImage_) return;
  midImage_->ShowImageEndedAnimation(true);
  if (auto music = NRMusicPanelHook::hook()) {
    // The music panel is sent back only when the right panel has no page on show; otherwise it
    // keeps its place.
    const bool rightShowsPage = rightSide_ && rightSide_->navigationView() && rightSide_->navigationView()->topView();
    if (!rightShowsPage) music->sendPanelToBack(self(), false);
  }
  // The viewer that is ending now is the one deleted later, even if another
  // one was shown meanwhile.
  std::weak_ptr<NRMidImageViewer> ending = midImage_;
  // The removal waits kDeleteDelay seconds so that the ending animation started above is not cut
  // short.
  after(self(), kDeleteDelay, [ending](NRBaseUIViewController& c) {
    auto viewer = ending.lock();
    if (viewer && viewer == c.midImageController()) c.deleteMidImageView();
    else if (viewer) viewer->viewerView()->removeFromSuperview();
  });
}

void NRBaseUIViewController::deleteMidImageView() {
  if (!midImage_) return;
  midImage_->viewerView()->removeFromSuperview();
  midImage_.reset();
}

// Takes the large viewer in either orientation, where showImageView would choose the mid viewer in
// landscape.
void NRBaseUIViewController::openOriginImage(const std::optional<std::string>& url,
                                             const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                             const pf::core::ObjectRef& defaultImage, int pictureType) {
  showLargeImageView(url, msgRecord, defaultImage, pictureType);
}

void NRBaseUIViewController::showLargeImageView(const std::optional<std::string>& url,
                                                const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                                const pf::core::ObjectRef& defaultImage, int pictureType) {
  NRScreenRequest request;
  request.kind = NRScreenKind::LargerImage;
  request.url = url;
  request.msgRecord = msgRecord;
  request.defaultImage = defaultImage;
  request.pictureType = pictureType;
  auto screen = NRPageFactory::makeScreen(request);
  if (auto nav = navigationController(); nav && screen) nav->pushViewController(screen, false);
}

// The variant for callers that have only a message id and an image type, not the message record.
void NRBaseUIViewController::showLargeImageView(const std::optional<std::string>& url, std::int64_t msgId,
                                                int imageType, const pf::core::ObjectRef& defaultImage) {
  NRScreenRequest request;
  request.kind = NRScreenKind::LargerImage;
  request.url = url;
  request.msgId = msgId;
  request.imageType = imageType;
  request.defaultImage = defaultImage;
  auto screen = NRPageFactory::makeScreen(request);
  if (auto nav = navigationController(); nav && screen) nav->pushViewController(screen, false);
}

// ---- other screens ----

void NRBaseUIViewController::pushScreenCustomAnimated(const std::shared_ptr<pf::ui::ViewController>& screen) {
  auto nav = navigationController();
  // Callers pass the factory's result straight in, so a null screen is accepted here and simply
  // not shown.
  if (!nav || !screen) return;
  UINavigationControllerCustomAnimation::pushViewControllerCustomAnimated(*nav, screen);
}

void NRBaseUIViewController::showMapViewWithLatitude(double latitude, double longitude) {
  auto nav = navigationController();
  if (!nav) return;
  // Only a map on top of the stack is reused: it gets one more point, so opening several places in
  // a row does not pile up map screens. A map further down is left alone and a new one is pushed.
  if (auto top = std::dynamic_pointer_cast<NRScreenPage>(nav->topViewController());
      top && top->screenKind() == NRScreenKind::Map) {
    top->addPoiObjectWithLaitude(latitude, longitude);
    return;
  }
  NRScreenRequest request;
  request.kind = NRScreenKind::Map;
  request.latitude = latitude;
  request.longitude = longitude;
  pushScreenCustomAnimated(NRPageFactory::makeScreen(request));
}

void NRBaseUIViewController::showPhotoAlbum(const std::shared_ptr<NRDataAccount>& account,
                                            const std::optional<std::string>& accountId) {
  auto nav = navigationController();
  if (!nav) return;
  // At most six album screens stay on the stack: the sixth from the top goes.
  auto stack = nav->viewControllers();
  // Counted from the top down. With albums A1 to A6 on the stack, A6 topmost, the count reaches 6
  // at A1; A1 is dropped, five remain, and the push below makes six again. Other screens between
  // them are kept.
  int albums = 0;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    auto page = std::dynamic_pointer_cast<NRScreenPage>(*it);
    if (!page || page->screenKind() != NRScreenKind::PhotoAlbum) continue;
    if (++albums == 6) {
      // The base of a reverse iterator points one past its element, so stepping on once first
      // gives the position of the album itself. Erasing invalidates the loop's iterators, hence
      // the break below. The stack is a copy, so it has to be handed back to the controller.
      stack.erase(std::next(it).base());
      nav->setViewControllers(stack, false);
      break;
    }
  }
  NRScreenRequest request;
  request.kind = NRScreenKind::PhotoAlbum;
  request.account = account;
  request.accountId = accountId;
  pushScreenCustomAnimated(NRPageFactory::makeScreen(request));
}

void NRBaseUIViewController::playAudio(const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                                       const std::optional<std::string>& url, const std::optional<std::string>& name,
                                       const std::optional<std::string>& author, const pf::core::ObjectRef& imageView) {
  if (auto icon = std::dynamic_pointer_cast<pf::ui::View>(imageView)) {
    const std::int64_t id = msgRecord ? msgRecord->msgId() : 0;
    // A tap during the bounce is dropped whole, song included. The icon's frame is then already
    // the lowered one: an icon at y 10 and 20 high sits at 30, and a second bounce starting from
    // 30 would leave it there. Items without a record share id 0 and so block one another.
    if (std::find(audioAnimating_.begin(), audioAnimating_.end(), id) != audioAnimating_.end()) return;
    audioAnimating_.push_back(id);
    const Rect start = icon->frame();
    std::weak_ptr<NRBaseUIViewController> weak = self();
    std::weak_ptr<pf::ui::View> weakIcon = icon;
    pf::ui::View::animateWithDuration(
        kAudioBounceDuration,
        [icon, start] {
          Rect down = start;
          down.origin.y += start.size.height;
          icon->setFrame(down);
        },
        [weak, weakIcon, start, id](bool) {
          auto bounced = weakIcon.lock();
          // If the icon has gone by the end of the way down, the way back does not run, so the id
          // must be released here or the message would stay blocked.
          if (!bounced) {
            if (auto c = weak.lock()) std::erase(c->audioAnimating_, id);
            return;
          }
          pf::ui::View::animateWithDuration(
              kAudioBounceDuration, [bounced, start] { bounced->setFrame(start); },
              [weak, id](bool) {
                if (auto c = weak.lock()) std::erase(c->audioAnimating_, id);
              });
        });
  }
  // Tested after the bounce, so an item without a url still answers the tap with its icon but
  // starts no song.
  if (!url || url->empty()) return;
  NRPageFactory::Song song;
  song.url = *url;
  song.songName = name;
  song.singerName = author;
  song.msgRecord = msgRecord;
  song.page = self();
  NRPageFactory::playAudio(song);
}

void NRBaseUIViewController::shareViaEmail(const std::optional<std::string>& text) {
  NRScreenRequest request;
  request.kind = NRScreenKind::MailComposer;
  request.text = text;
  auto composer = NRPageFactory::makeScreen(request);
  if (!composer) return;
  composer->setModalPresentationStyle(pf::ui::ModalPresentationStyle::FormSheet);
  presentViewController(composer, true);
}

void NRBaseUIViewController::setPostViewController(const std::shared_ptr<pf::ui::ViewController>& editor) {
  // An editor is accepted only when none is open, and null only when one is. To exchange editors,
  // pass null first; a second editor given directly is ignored.
  if (!postViewController_ && editor) {
    postViewController_ = editor;
    editor->view()->setFrame(fullAreaForOrientation(interfaceOrientation()));
    view()->addSubview(editor->view());
  } else if (postViewController_ && !editor) {
    postViewController_->view()->removeFromSuperview();
    postViewController_.reset();
  }
}

void NRBaseUIViewController::showFaceKeyBoard() {
  // A keyboard that is still hiding is removed at once, so a show right after a hide gets a fresh
  // one.
  if (faceKeyBoard_) {
    faceKeyBoard_->view()->removeFromSuperview();
    faceKeyBoard_.reset();
  }
  NRScreenRequest request;
  request.kind = NRScreenKind::FaceKeyBoard;
  faceKeyBoard_ = NRPageFactory::makeScreen(request);
  if (faceKeyBoard_) view()->addSubview(faceKeyBoard_->view());
}

void NRBaseUIViewController::hideFaceKeyBoard() {
  if (!faceKeyBoard_) return;
  // The keyboard stays in the view while it hides. The delayed call then removes whichever
  // keyboard the member holds at that time, provided deleteFaceKeyBoard agrees.
  if (auto page = std::dynamic_pointer_cast<NRScreenPage>(faceKeyBoard_)) page->hideFaceKeyBoardAnimation();
  after(self(), kDeleteDelay, [](NRBaseUIViewController& c) { c.deleteFaceKeyBoard(); });
}

void NRBaseUIViewController::deleteFaceKeyBoard() {
  if (!faceKeyBoard_) return;
  auto page = std::dynamic_pointer_cast<NRScreenPage>(faceKeyBoard_);
  // A delete left over from an earlier hide may meet a keyboard that was opened since. That one is
  // not hiding, so it is spared.
  if (page && !page->isHidingKeyBoard()) return;
  faceKeyBoard_->view()->removeFromSuperview();
  faceKeyBoard_.reset();
}

void NRBaseUIViewController::openPreview(std::shared_ptr<const pf::gfx::Image> picture,
                                         std::weak_ptr<NRPreviewViewDelegate> delegate) {
  if (picPreview_) picPreview_->removeFromSuperview();
  picPreview_ = NRPicPreviewView::initWithFrame(view()->bounds(), std::move(picture), std::move(delegate));
  view()->addSubview(picPreview_);
}

void NRBaseUIViewController::closePreview() {
  if (!picPreview_) return;
  picPreview_->removeFromSuperview();
  picPreview_.reset();
}

std::shared_ptr<NRPicPreviewView> NRBaseUIViewController::getPicPreview() const {
  // A preview that has already left its superview counts as closed, even while the member still
  // holds it.
  return picPreview_ && picPreview_->superview() ? picPreview_ : nullptr;
}

// ---- life cycle ----

void NRBaseUIViewController::initMembers() { registNotificationAndInitData(); }

void NRBaseUIViewController::releaseMembers() {
  // This takes away the web panel's observers as well. The page hears none of its notifications
  // until initMembers runs again.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (rightSide_) {
    rightSide_->removeFromSuperview();
    // Once the member is empty, the next rightSideProtocol() call builds a new panel instead of
    // showing the old one's pages.
    rightSide_.reset();
  }
  if (midImage_) midImage_->viewerView()->removeFromSuperview();
  if (webView_) webView_->panelView()->removeFromSuperview();
  webView_.reset();
  midImage_.reset();
  if (picPreview_) picPreview_->removeFromSuperview();
  picPreview_.reset();
  audioAnimating_.clear();
}

void NRBaseUIViewController::serviceWillEnterForeground() {
  if (rightSide_) rightSide_->serviceWillEnterForeground();
}

// ---- rotation ----

void NRBaseUIViewController::willAnimateRotationToInterfaceOrientation(int orientation, double duration) {
  // The flag is cleared only in didRotateFromInterfaceOrientation, so a repeated call within the
  // same turn does not lay the panels out again. Each call here must be followed by that one, or
  // later turns are ignored.
  if (isRotating_) return;
  isRotating_ = true;
  pf::ui::ViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
  if (postViewController_) postViewController_->willRotateToInterfaceOrientation(orientation, duration);
  if (faceKeyBoard_) faceKeyBoard_->willRotateToInterfaceOrientation(orientation, duration);
  if (picPreview_) picPreview_->willRotateToInterfaceOrientation(orientation);
  if (webView_) webView_->layoutSubviewsToOrientation(orientation);
  // The right panel is told whether a web panel is open, because it moves aside for one. That is
  // why the web panel's close steps call rightSideViewHostWebPanelWillGo afterwards.
  if (rightSide_) rightSide_->rightSideViewUpdateToInterfaceOrientation(orientation, webView_ != nullptr);
  auto music = NRMusicPanelHook::hook();
  if (music) music->pageWillRotate(orientation, duration);
  // The mid viewer is used in landscape only, so a turn to portrait removes it at once, without
  // the ending animation.
  if (pf::ui::isPortrait(orientation) && midImage_) {
    deleteMidImageView();
    if (music) music->sendPanelToBack(self(), false);
  }
}

void NRBaseUIViewController::didRotateFromInterfaceOrientation(int fromOrientation) {
  isRotating_ = false;
  // Read from the status bar, as the argument is the orientation being left. rotateManually
  // compares against this value to find turns the page has missed.
  curOrientation_ = statusBarOrientation();
  pf::ui::ViewController::didRotateFromInterfaceOrientation(fromOrientation);
  if (postViewController_) postViewController_->didRotateFromInterfaceOrientation(fromOrientation);
  if (faceKeyBoard_) faceKeyBoard_->didRotateFromInterfaceOrientation(fromOrientation);
  if (rightSide_) rightSide_->rightSideViewUpdateFromInterfaceOrientation(fromOrientation);
}

void NRBaseUIViewController::viewWillLayoutSubviews() {
  // If a turn is reported during this half second, curOrientation_ is already up to date and
  // rotateManually does nothing. Several layout passes may queue several calls; the first one that
  // finds a difference does the work.
  after(self(), 0.5, [](NRBaseUIViewController& c) { c.rotateManually(); });
}

void NRBaseUIViewController::rotateManually() {
  const int orientation = statusBarOrientation();
  if (orientation == curOrientation_) return;
  // Replays a missed turn with no duration. With 1 recorded and 3 on the status bar, it announces
  // a turn to 3 and then its end from 1; after that 3 is recorded and the next call returns early.
  const int from = curOrientation_;
  willAnimateRotationToInterfaceOrientation(orientation, 0);
  didRotateFromInterfaceOrientation(from);
}

void NRBaseUIViewController::viewWillAppear(bool animated) {
  pf::ui::ViewController::viewWillAppear(animated);
  const int orientation = statusBarOrientation();
  const int from = curOrientation_;
  // The whole sequence runs on each appearance, even when the orientation is unchanged, so that a
  // page that was covered during a turn is laid out for the present one. The last call must stay,
  // as it clears isRotating_.
  willRotateToInterfaceOrientation(orientation, 0);
  willAnimateRotationToInterfaceOrientation(orientation, 0);
  didRotateFromInterfaceOrientation(from);
  if (auto music = NRMusicPanelHook::hook()) music->pageWillAppear(self());
}
