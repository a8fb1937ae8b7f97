/*
 * Builds the side panel of a photo album page: head picture, name, counts, follow button, summary
 * and topic list. Instances come from create(), which builds the subviews before anyone can use
 * them. layoutWithSimpleAccount() places the fixed parts and fills them from the record; the
 * summary's size reports then place the carriage with the album button and topics beneath it. Taps
 * go to the delegate, except on the handle, which slides the panel itself. Sliding by gesture
 * works in portrait alone, judged by the orientation stored at the last layout, and a panel that
 * has slid out fades after a delay.
 */
#include "pictures_ui/NRPhotoAlbumProfileView.h"

#include <algorithm>
#include <string>

#include "foundation/AccountRecords.h"
#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/core/DelayedCall.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"
#include "pictures_ui/NRTopicPhotoAlbumButton.h"

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

using pf::core::localized;

// The screen is measured upright, so landscape takes its height from the width: 768 - 20 = 748.
// Portrait gets 1024 - 20 = 1004.
constexpr double kPanelScreenWidth = 768;
constexpr double kPanelScreenHeight = 1024;
constexpr double kPanelStatusBar = 20;

// The button lies 3 points inside the head frame on each side: 56 - 2 * 3 = 50.
const Rect kHeadFrame(10, 10, 56, 56);
const Rect kHeadButton(13, 13, 50, 50);
const Rect kNameFrame(73, 17, 160, 20);
const Rect kAccountIdFrame(73, 45, 160, 18);
const Rect kBroadcastFrame(10, 75, 74, 35);
const Rect kFansFrame(93, 75, 74, 35);
const Rect kIdolFrame(172, 75, 74, 35);
const Rect kFollowFrame(30, 125, 196, 36);

}  // namespace

// setUp() calls shared_from_this(), which works only once a shared_ptr owns the object, so it
// can't run in the constructor.
std::shared_ptr<NRPhotoAlbumProfileView> NRPhotoAlbumProfileView::create(int type, const std::string& accountId) {
  auto view = std::make_shared<NRPhotoAlbumProfileView>(type, accountId);
  view->setUp(accountId);
  return view;
}

NRPhotoAlbumProfileView::NRPhotoAlbumProfileView(int type, std::string) : pf::ui::View(Rect()), type_(type) {}

NRPhotoAlbumProfileView::~NRPhotoAlbumProfileView() {
  // The raw pointer is the key under which the delayed fade and the picture request were filed.
  // shared_from_this() can't be used here, since the last owner is already gone.
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this));
  cancelHeadRequest();
}

// Caption and number get tags derived from the button's own tag, and numberLabelOf() relies on tag
// + kNumberOffset to find the number again. The number reads "--" until a record arrives. The two
// labels fill the 35 points of the button's later frame: 20 + 15.
std::shared_ptr<pf::ui::Button> NRPhotoAlbumProfileView::makeCountButton(long tag, const char* captionKey) {
  auto button = std::make_shared<pf::ui::Button>(Rect());
  button->setTag(tag);
  auto caption = std::make_shared<pf::ui::Label>(Rect(0, 0, 74, 15));
  caption->setFont(pf::gfx::Font::systemFont(15));
  caption->setTextColor(pf::gfx::Color::white());
  caption->setBackgroundColor(std::nullopt);
  caption->setTextAlignment(pf::gfx::TextAlignment::Center);
  caption->setTag(tag + kCaptionOffset);
  caption->setText(localized(captionKey));
  button->addSubview(caption);
  auto number = std::make_shared<pf::ui::Label>(Rect(0, 20, 74, 15));
  number->setFont(pf::gfx::Font::systemFont(15));
  number->setTextColor(NRUtils::colorWithRGB(0x7f7f7f));
  number->setBackgroundColor(std::nullopt);
  number->setTextAlignment(pf::gfx::TextAlignment::Center);
  number->setText("--");
  number->setTag(tag + kNumberOffset);
  button->addSubview(number);
  return button;
}

void NRPhotoAlbumProfileView::setUp(const std::string& accountId) {
  auto self = std::static_pointer_cast<NRPhotoAlbumProfileView>(shared_from_this());
  setClipsToBounds(true);
  backgroundView_ = std::make_shared<pf::ui::ImageView>(Rect());
  backgroundView_->setTag(kBackgroundTag);
  addSubview(backgroundView_);

  headerBtnImageView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed("pelto_vphoto_head_bg.png"));
  addSubview(headerBtnImageView_);

  headerButton_ = std::make_shared<pf::ui::Button>(Rect());
  headerButton_->setAdjustsImageWhenHighlighted(false);
  headerButton_->setImage(pf::gfx::imageNamed(kDefaultFace), pf::ui::kControlStateNormal);
  headerButton_->addTarget(self, &NRPhotoAlbumProfileView::buttonClicked, pf::ui::kControlEventTouchUpInside);
  headerButton_->setTag(kHeaderButtonTag);
  headerButton_->layer()->setMasksToBounds(true);
  headerButton_->setClipsToBounds(true);
  headerButton_->layer()->setCornerRadius(3);
  addSubview(headerButton_);

  nameLable_ = std::make_shared<pf::ui::Label>(Rect());
  nameLable_->setFont(pf::gfx::Font::systemFont(19));
  nameLable_->setTextColor(pf::gfx::Color::white());
  nameLable_->setBackgroundColor(std::nullopt);
  nameLable_->setText("");
  addSubview(nameLable_);

  accountIdLable_ = std::make_shared<pf::ui::Label>(Rect());
  accountIdLable_->setFont(pf::gfx::Font::systemFont(15));
  accountIdLable_->setTextColor(NRUtils::colorWithRGB(0x747474));
  accountIdLable_->setBackgroundColor(std::nullopt);
  // The id is written once here and no layout touches it, so it shows even while the owner's
  // record is missing.
  accountIdLable_->setText("@" + accountId);
  addSubview(accountIdLable_);

  broadcastNumButton_ = makeCountButton(kBroadcastButtonTag, "broadcast");
  addSubview(broadcastNumButton_);
  fansNumButton_ = makeCountButton(kFansButtonTag, "follower");
  addSubview(fansNumButton_);
  idolNumButton_ = makeCountButton(kIdolButtonTag, "followee");
  addSubview(idolNumButton_);

  followButton_ = std::make_shared<pf::ui::Button>(Rect());
  followButton_->setTag(kFollowButtonTag);
  followButton_->setAdjustsImageWhenHighlighted(false);
  followButton_->setBackgroundImage(pf::gfx::imageNamed("pelto_vphoto_follow.png"), pf::ui::kControlStateNormal);
  followButton_->setBackgroundImage(pf::gfx::imageNamed("pelto_vphoto_follow_pressed.png"),
                                    pf::ui::kControlStateHighlighted);
  // Sets a first title only. The layout at the end of setUp() hides the button until a record
  // brings the real state. It must follow the creation of followButton_, which it writes to.
  setIsFollow(true);
  followButton_->addTarget(self, &NRPhotoAlbumProfileView::buttonClicked, pf::ui::kControlEventTouchUpInside);
  addSubview(followButton_);

  auto line = pf::gfx::imageNamed("pelto_vphoto_fgline.png");
  // The count buttons have the same frames in both orientations, so the separators between them
  // are placed once and left out of the layout.
  for (const Point at : {Point{88, 77}, Point{165, 77}}) {
    auto v = std::make_shared<pf::ui::ImageView>(line);
    v->setFrame(Rect(at, line ? line->size() : Size{}));
    addSubview(v);
  }

  auto handle = pf::gfx::imageNamed("pelto_pickd_leftnav_bg02.png");
  // Only the size counts here, as the layout reads it back and sets the position. A missing image
  // gives an empty size.
  handleButton_ = std::make_shared<pf::ui::Button>(Rect(Point{0, 0}, handle ? handle->size() : Size{}));
  handleButton_->setTag(kHandleButtonTag);
  handleButton_->setImage(handle, pf::ui::kControlStateNormal);
  handleButton_->setAdjustsImageWhenHighlighted(false);
  handleButton_->addTarget(self, &NRPhotoAlbumProfileView::buttonClicked, pf::ui::kControlEventTouchUpInside);
  addSubview(handleButton_);

  summaryWebView_ = NRPhotoAlbumWebView::create();
  summaryWebView_->setBackgroundColor(std::nullopt);
  summaryWebView_->setDelegate(std::static_pointer_cast<NRPhotoAlbumWebViewDelegate>(self));
  addSubview(summaryWebView_);

  // The carriage has to exist before the first layout, which sizes the album button and the topic
  // panel even without a record.
  initCarriageAndSubviews();
  layoutWithSimpleAccount(nullptr, pf::ui::Application::sharedApplication().statusBarOrientation());

  auto pan = std::make_shared<pf::ui::PanGestureRecognizer>();
  pan->addTarget(self, &NRPhotoAlbumProfileView::handleSingleFingerEvent);
  addGestureRecognizer(pan);
}

// The album button and the topic panel share one parent view, so both move together when the
// summary above them changes height.
void NRPhotoAlbumProfileView::initCarriageAndSubviews() {
  auto self = std::static_pointer_cast<NRPhotoAlbumProfileView>(shared_from_this());
  carriageView_ = std::make_shared<pf::ui::View>(Rect());
  carriageView_->setBackgroundColor(std::nullopt);
  addSubview(carriageView_);
  photoAlbumButton_ = NRTopicPhotoAlbumButton::create();
  photoAlbumButton_->setBackgroundColor(std::nullopt);
  photoAlbumButton_->setShowNumLable(false);
  photoAlbumButton_->setImage(pf::gfx::imageNamed("pelto_vphoto_icon_vphoto.png"), pf::ui::kControlStateNormal);
  photoAlbumButton_->addTarget(self, &NRPhotoAlbumProfileView::buttonClicked, pf::ui::kControlEventTouchUpInside);
  photoAlbumButton_->setTitle(localized("str_photoAlbum_text"), pf::ui::kControlStateNormal);
  photoAlbumButton_->setTag(kPhotoAlbumButtonTag);
  carriageView_->addSubview(photoAlbumButton_);
  topicPanel_ = NRTopicPanel::create();
  topicPanel_->setBackgroundColor(std::nullopt);
  topicPanel_->setDelegate(std::static_pointer_cast<NRTopicPanelDelegate>(self));
  // Stays hidden until setTopicDataArray() brings at least one topic.
  topicPanel_->setHidden(true);
  carriageView_->addSubview(topicPanel_);
  addSubview(carriageView_);
}

// Gives null for a tag other than those of the three count buttons. The layout uses the result
// without a test, so the tags set in makeCountButton() and the ones looked up here must stay in
// step.
std::shared_ptr<pf::ui::Label> NRPhotoAlbumProfileView::numberLabelOf(long buttonTag) const {
  for (const auto& b : {broadcastNumButton_, fansNumButton_, idolNumButton_})
    if (b->tag() == buttonTag) return std::dynamic_pointer_cast<pf::ui::Label>(b->viewWithTag(buttonTag + kNumberOffset));
  return nullptr;
}

// Can run again for every turn or new record, as it sets all frames afresh. It puts the panel back
// at x 0, undoing a slide, and asks for the head picture again. A null account leaves the fixed
// parts in place and hides the summary, the follow button and the carriage.
void NRPhotoAlbumProfileView::layoutWithSimpleAccount(const std::shared_ptr<NRDataAccount>& account, int orientation) {
  orientation_ = orientation;
  // The panel is about to stand at x 0, so a fade still waiting from an earlier slide is dropped
  // and full opacity restored.
  setHandleButtonState(true);
  if (!pf::ui::isPortrait(orientation)) {
    setFrame(Rect(0, 0, kPanelWidth, kPanelScreenWidth - kPanelStatusBar));
    backgroundView_->setImage(pf::gfx::imageNamed("pelto_vphoto_bg.png"));
    backgroundView_->setFrame(Rect(0, 0, kPanelWidth, kPanelScreenWidth - kPanelStatusBar));
    handleButton_->setHidden(true);
  } else {
    setFrame(Rect(0, 0, kPortraitWidth, kPanelScreenHeight - kPanelStatusBar));
    auto image = pf::gfx::imageNamed("pelto_photoAlbum_leftnav_bg03.png");
    backgroundView_->setImage(image ? image->stretchableImage(15, 15) : nullptr);
    backgroundView_->setFrame(Rect(0, 0, kPanelWidth, kPanelScreenHeight - kPanelStatusBar));
    handleButton_->setHidden(false);
  }
  headerBtnImageView_->setFrame(kHeadFrame);
  headerButton_->setFrame(kHeadButton);
  nameLable_->setFrame(kNameFrame);
  accountIdLable_->setFrame(kAccountIdFrame);
  broadcastNumButton_->setFrame(kBroadcastFrame);
  fansNumButton_->setFrame(kFansFrame);
  idolNumButton_->setFrame(kIdolFrame);
  followButton_->setFrame(kFollowFrame);
  // The tab is centred on the background's height. In portrait that is 1004, so a tab 60 high
  // starts at 502 - 30 = 472.
  const Size tab = handleButton_->frame().size;
  handleButton_->setFrame(Rect(254, backgroundView_->frame().midY() - tab.height / 2, tab.width, tab.height));

  const double panelHeight = frame().height();
  if (!account) {
    summaryWebView_->setHidden(true);
    followButton_->setHidden(true);
    // With type_ 0 there is no follow button, so the space begins under the counts at 75 + 35 =
    // 110; otherwise under the button at 125 + 36 = 161. The carriage then starts 18 lower, at 128
    // or 179.
    const double b = type_ != 0 ? followButton_->frame().maxY() : broadcastNumButton_->frame().maxY();
    carriageView_->setHidden(true);
    layoutCarriageViewWithRect(Rect(10, b + 18, NRTopicPhotoAlbumButton::kWidth, panelHeight - b - 18));
    return;
  }
  requestHeadImage(account->faceUrl());
  if (account->isVIP()) {
    // The icon is made at the first VIP record and reused by later layouts; a record without the
    // mark removes it again.
    if (!vipIconView_) {
      vipIconView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed("icon_authen_user.png"));
      addSubview(vipIconView_);
    }
    const Size s = vipIconView_->image() ? vipIconView_->image()->size() : Size{16, 16};
    const Rect head = headerButton_->frame();
    // Centred on the lower right corner of the head. That corner is at 13 + 50 = 63, so an icon of
    // 16 by 16 starts at (55, 55).
    vipIconView_->setFrame(Rect(head.maxX() - s.width / 2, head.maxY() - s.height / 2, s.width, s.height));
  } else if (vipIconView_) {
    vipIconView_->removeFromSuperview();
    vipIconView_.reset();
  }
  nameLable_->setText(account->nickName().value_or(""));
  numberLabelOf(kBroadcastButtonTag)->setText(std::to_string(account->postAmount()));
  numberLabelOf(kFansButtonTag)->setText(std::to_string(account->followerAmount()));
  numberLabelOf(kIdolButtonTag)->setText(std::to_string(account->followingAmount()));
  setIsFollow(account->isFollowing() != 0);
  summaryWebView_->setHidden(false);
  double b = 0;
  if (type_ != 0) {
    followButton_->setHidden(false);
    b = followButton_->frame().maxY();
  } else {
    followButton_->setHidden(true);
    b = broadcastNumButton_->frame().maxY();
  }
  // The height of 10 is only a start. The carriage isn't placed here but when the web view reports
  // back through photoAlbumWebView() or photoAlbumWebViewSizeWillChange().
  summaryWebView_->setFrame(Rect(10, b + 4, NRPhotoAlbumWebView::kWidth, 10));
  summaryWebView_->layoutSummaryWebViewWithSimpleAccount(*account);
  carriageView_->setHidden(false);
}

// An empty list hides the panel and leaves the topics it already holds untouched.
void NRPhotoAlbumProfileView::setTopicDataArray(const std::vector<std::shared_ptr<NRDataSmpTopic>>& topics) {
  if (topics.empty()) {
    topicPanel_->setHidden(true);
    return;
  }
  topicPanel_->setHidden(false);
  topicPanel_->setTopicArray(topics);
}

void NRPhotoAlbumProfileView::setPhotoAlbumFocus(bool focus) {
  if (focus) {
    // One shade at most: a second call with focus would otherwise stack another half-transparent
    // view under the button.
    if (photoAlbumFocusView_) return;
    photoAlbumFocusView_ = std::make_shared<pf::ui::View>(photoAlbumButton_->frame());
    photoAlbumFocusView_->setClipsToBounds(true);
    photoAlbumFocusView_->layer()->setCornerRadius(3);
    photoAlbumFocusView_->setBackgroundColor(NRUtils::colorWithRGB(0x545454));
    photoAlbumFocusView_->setAlpha(0.4);
    carriageView_->insertSubviewBelow(photoAlbumFocusView_, photoAlbumButton_);
  } else if (photoAlbumFocusView_) {
    photoAlbumFocusView_->removeFromSuperview();
    photoAlbumFocusView_.reset();
  }
}

// Changes the stored state and the title; the follow request itself is made by the page.
void NRPhotoAlbumProfileView::setIsFollow(bool follow) {
  isFollow_ = follow;
  followButton_->setTitle(localized(follow ? "setting_official_quxiaoshouting" : "setting_official_shouting"),
                          pf::ui::kControlStateNormal);
}

// Returns whatever the button shows now, which is the default face while a picture is loading or
// after it failed.
std::shared_ptr<const pf::gfx::Image> NRPhotoAlbumProfileView::headImage() const {
  return headerButton_->imageForState(pf::ui::kControlStateNormal);
}

// ---- the head picture ----

void NRPhotoAlbumProfileView::cancelHeadRequest() {
  // An empty context means nothing is pending, so repeated calls do nothing.
  if (!imageRequestContext_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), imageRequestContext_);
  imageRequestContext_.reset();
}

void NRPhotoAlbumProfileView::requestHeadImage(const std::optional<std::string>& url) {
  cancelHeadRequest();
  // The default face goes in first, so the former picture doesn't linger while the new one loads,
  // or when there is no address at all.
  headerButton_->setImage(pf::gfx::imageNamed(kDefaultFace), pf::ui::kControlStateNormal);
  if (!url || url->empty()) return;
  // The callback holds the panel weakly, so a slow download doesn't keep it alive.
  std::weak_ptr<NRPhotoAlbumProfileView> weak = std::static_pointer_cast<NRPhotoAlbumProfileView>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> cached;
  imageRequestContext_ = NRImagesManagerV2::sharedInstance()->getImage(
      &cached, url, kHeadSize, false, 0, static_cast<const void*>(this), [weak](const pf::core::Notification& n) {
        if (auto panel = weak.lock()) panel->faceIconLoadFinish(n);
      });
  if (cached) {
    // Already at hand: nothing is pending.
    cancelHeadRequest();
    headerButton_->setImage(std::move(cached), pf::ui::kControlStateNormal);
  }
}

// The request is over, so its context is cleared before anything else. On failure the method just
// returns, because requestHeadImage() has already put the default face in place. For a GIF with a
// path the decoded file replaces the response's image, and if that yields nothing the default face
// is set.
void NRPhotoAlbumProfileView::faceIconLoadFinish(const pf::core::Notification& n) {
  cancelHeadRequest();
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  std::shared_ptr<const pf::gfx::Image> image = response->image();
  if (response->isGif() && response->gifPath() && !response->gifPath()->empty())
    image = NRImagesManagerV2::decodeGifFile(*response);
  if (image) {
    headerButton_->setImage(std::move(image), pf::ui::kControlStateNormal);
    headerButton_->layer()->setCornerRadius(5);
  } else {
    headerButton_->setImage(pf::gfx::imageNamed(kDefaultFace), pf::ui::kControlStateNormal);
  }
}

// ---- the carriage ----

void NRPhotoAlbumProfileView::layoutCarriageViewWithRect(const Rect& rect) {
  carriageView_->setFrame(rect);
  photoAlbumButton_->setFrame(Rect(0, 0, NRTopicPhotoAlbumButton::kWidth, NRTopicPhotoAlbumButton::kHeight));
  if (photoAlbumFocusView_) photoAlbumFocusView_->setFrame(photoAlbumButton_->frame());
  const double bottom = photoAlbumButton_->frame().maxY();
  // The topic panel begins 8 below the album button and ends 14 above the carriage's lower edge,
  // as 22 - 8 = 14.
  topicPanel_->layoutWithFrame(Rect(0, bottom + 8, NRTopicPhotoAlbumButton::kWidth, rect.height() - bottom - 22));
}

void NRPhotoAlbumProfileView::photoAlbumWebView(NRPhotoAlbumWebView&, Size) {
  // Reads the frame the web view has at this moment, not the size passed in. The carriage starts 5
  // below it and ends 5 above the panel's lower edge.
  const double bottom = summaryWebView_->frame().maxY();
  layoutCarriageViewWithRect(Rect(10, bottom + 5, NRTopicPhotoAlbumButton::kWidth, frame().height() - bottom - 10));
}

void NRPhotoAlbumProfileView::photoAlbumWebViewSizeWillChange(Size, bool) {
  const double bottom = summaryWebView_->frame().maxY();
  layoutCarriageViewWithRect(Rect(10, bottom + 5, NRTopicPhotoAlbumButton::kWidth, frame().height() - bottom - 10));
}

void NRPhotoAlbumProfileView::topicSelected(const std::shared_ptr<NRDataSmpTopic>& topic) {
  if (auto d = delegate()) d->topicPhotoAlbumClicked(topic);
}

// ---- taps ----

void NRPhotoAlbumProfileView::buttonClicked(pf::ui::Control& sender) {
  // Without a delegate the taps are dropped, apart from the handle, which needs none.
  auto d = delegate();
  switch (sender.tag()) {
    case kFollowButtonTag:
      if (d) d->followButtonClicked();
      break;
    case kPhotoAlbumButtonTag:
      if (d) d->photoAlbumClicked();
      break;
    case kHeaderButtonTag:
      if (d) d->headerButtonClicked();
      break;
    case kHandleButtonTag:
      // Right of kSlideThreshold the panel counts as slid in, so the tap sends it out; otherwise
      // it comes in.
      if (frame().minX() > kSlideThreshold)
        slideTo(kOutX, false);
      else
        slideTo(0, true);
      break;
    default:
      break;
  }
}

// ---- sliding and fading (portrait) ----

bool NRPhotoAlbumProfileView::isPortraitNow() const { return pf::ui::isPortrait(orientation_); }

// The animation block holds the panel by shared_ptr, so it can't vanish before the block has run.
// Sliding in also restores full opacity, while sliding out files the delayed fade.
void NRPhotoAlbumProfileView::slideTo(double x, bool in) {
  auto self = std::static_pointer_cast<NRPhotoAlbumProfileView>(shared_from_this());
  pf::ui::View::animateWithDuration(kSlideDuration, [self, x] {
    Rect f = self->frame();
    f.origin.x = x;
    self->setFrame(f);
  });
  setHandleButtonState(in);
}

void NRPhotoAlbumProfileView::setProfileViewToIdelState() {
  if (!isPortraitNow()) return;
  // A panel that is already out is left alone; sliding it again would file another fade.
  if (frame().minX() > kSlideThreshold) slideTo(kOutX, false);
}

void NRPhotoAlbumProfileView::handleSingleFingerEvent(pf::ui::GestureRecognizer& recognizer) {
  // The panel stands fixed in landscape.
  if (!isPortraitNow()) return;
  // The cast holds because setUp() binds this handler to a pan recognizer and to nothing else.
  auto& pan = static_cast<pf::ui::PanGestureRecognizer&>(recognizer);
  switch (pan.state()) {
    case pf::ui::GestureState::Began:
      // The translation is added to this position on every change, so it must stay fixed for the
      // whole gesture.
      panStartX_ = frame().minX();
      break;
    case pf::ui::GestureState::Changed: {
      setHandleButtonState(true);
      // From a start at 0, a drag of 40 to the right stays at 0, and a drag to the left stops at
      // kOutX.
      const double x = std::clamp(panStartX_ + pan.translationInView(superview().get()).x, kOutX, 0.0);
      Rect f = frame();
      f.origin.x = x;
      setFrame(f);
      break;
    }
    case pf::ui::GestureState::Ended:
    case pf::ui::GestureState::Cancelled:
      // A cancelled gesture settles like a finished one, so the panel doesn't stay halfway.
      if (frame().minX() < kSlideThreshold)
        slideTo(kOutX, false);
      else
        slideTo(0, true);
      break;
    default:
      break;
  }
}

void NRPhotoAlbumProfileView::setHandleButtonState(bool state) {
  if (state) {
    // Without this, a fade filed by an earlier slide out would dim a panel that has come back in
    // the meantime.
    pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this));
    handleButtonState(true);
    return;
  }
  std::weak_ptr<NRPhotoAlbumProfileView> weak = std::static_pointer_cast<NRPhotoAlbumProfileView>(shared_from_this());
  pf::core::performAfterDelay(
      static_cast<const void*>(this),
      [weak] {
        if (auto panel = weak.lock()) panel->handleButtonState(false);
      },
      kFadeDelay);
}

// Full opacity returns at once, while fading is animated.
void NRPhotoAlbumProfileView::handleButtonState(bool state) {
  if (state) {
    setAlpha(1.0);
    return;
  }
  auto self = std::static_pointer_cast<NRPhotoAlbumProfileView>(shared_from_this());
  pf::ui::View::animateWithDuration(kFadeDuration, [self] { self->setAlpha(kFadedAlpha); });
}
