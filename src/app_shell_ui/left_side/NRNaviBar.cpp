#include "app_shell_ui/NRNaviBar.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "app_shell/NRNavigationButton.h"
#include "app_shell/UIImageText.h"
#include "foundation/AccountRecords.h"
#include "foundation/AccountFace.h"
#include "foundation/NRConfig.h"
#include "foundation/NRImageOps.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Rect;

NRNaviBarDelegate::~NRNaviBarDelegate() = default;

namespace {

constexpr const char* kHeadBackground = "img_navigation_head_bg.png";
constexpr const char* kHeadSelectBackground = "img_navigation_head_select_bg.png";
constexpr const char* kDefaultFace = "defaultface.png";
constexpr const char* kBarBackground = "img_Navigation_bg2.png";
constexpr const char* kTabLine = "img_navigation_tabbar_line.png";
constexpr const char* kMarker = "img_navigation_button_select_bg.png";
constexpr const char* kSplitLine = "splitLineBtn.png";
constexpr const char* kMarkerAnimation = "MoveBackground";
constexpr double kFaceCorner = 4;
constexpr int kFaceSize = 50;

// The tabs 1 to 5: picture stem and title key.
struct Tab {
  const char* stem;
  const char* titleKey;
};
constexpr Tab kTabs[] = {
    {"img_navigation_home", "home page"},
    {"img_navigation_atme", "atMe page"},
    {"img_navigation_private_msg", "private message page"},
    {"img_navigation_search", "search page"},
    {"img_navigation_square", "hall page"},
};
constexpr const char* kToolPictures[] = {"img_navigation_refresh.png", "img_navigation_write.png",
                                         "img_navigation_settings.png"};

using pf::core::localized;

// The face fills the head button's 50-point icon frame whatever size it
// arrives in (a downloaded or freshly taken face is larger).
std::shared_ptr<pf::gfx::Image> rounded(const std::shared_ptr<const pf::gfx::Image>& picture) {
  if (!picture) return nullptr;
  const pf::gfx::Size side{kFaceSize, kFaceSize};
  if (picture->size() == side) return NRImageOps::makeRoundCornerImage(picture, kFaceCorner, kFaceCorner);
  return NRImageOps::makeRoundCornerImage(NRImageOps::getThumbImageWithSameFactor(picture, side), kFaceCorner,
                                          kFaceCorner);
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

int statusBarOrientationInNaviBar() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }

}  // namespace

NRNaviBar::NRNaviBar(const Rect& frame) : pf::ui::View(frame) {}

NRNaviBar::~NRNaviBar() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (faceRequest_) NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceRequest_);
}

std::shared_ptr<NRNaviBar> NRNaviBar::initWithFrame(const Rect& frame) {
  auto bar = std::make_shared<NRNaviBar>(frame);
  bar->build();
  return bar;
}

double NRNaviBar::yOfButtonByType(int tag, int orientation) {
  const bool portrait = pf::ui::isPortrait(orientation);
  switch (tag) {
    case 0: return 8;
    case 1: return 77;
    case 2: return 151;
    case 3: return 225;
    case 4: return 299;
    case 5: return 373;
    case 6: return portrait ? 938 : 678;
    case 7: return portrait ? 806 : 546;
    case 8: return portrait ? 872 : 612;
    case 9: return portrait ? 938 : 678;
    default: return 0;
  }
}

std::optional<std::string> NRNaviBar::badgeText(int count) {
  if (count < 1) return std::nullopt;
  if (count >= 100) return "99+";
  return std::to_string(count);
}

std::shared_ptr<pf::gfx::Image> NRNaviBar::tabImage(int tag, const char* state) {
  if (tag < 1 || tag > 5) return nullptr;
  const Tab& tab = kTabs[tag - 1];
  auto picture = pf::gfx::imageNamed(std::string(tab.stem) + "_" + state + ".png");
  if (!picture) return nullptr;
  ImageInfo info;
  info.text = localized(tab.titleKey);
  info.textFont = pf::gfx::Font::boldSystemFont(15);
  info.textColor = pf::gfx::Color::white();
  info.charsetSpace = 0;
  info.imageRect = Rect(0, 0, 50, 58);
  info.textRect = Rect(10, -38, 50, 58);
  info.isShadow = true;
  info.shadowColor = pf::gfx::Color::rgba(0, 0, 0, 0.5);
  info.shadowOffset = pf::gfx::Size(0, 1);
  info.shodowBlur = 2;
  return UIImageText::addText(*picture, info);
}

void NRNaviBar::build() {
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* key = this;
  std::weak_ptr<NRNaviBar> weak = std::static_pointer_cast<NRNaviBar>(shared_from_this());
  center.addObserver(key, NRShellHooks::kUnreadChangedNotification, [weak](const pf::core::Notification& n) {
    if (auto bar = weak.lock()) bar->unReadDidChange(n);
  });
  center.addObserver(key, kNotificationHeadPortraitDidChange, [weak](const pf::core::Notification& n) {
    if (auto bar = weak.lock()) bar->OnHeadPortraitDidChange(n);
  });
  center.addObserver(key, NRShellHooks::kCheckUpdateNotification, [weak](const pf::core::Notification& n) {
    if (auto bar = weak.lock()) bar->versionUpdateNotify(n);
  });
  // The user's face saved (here, or seen in the record another program
  // changed): fetched again from the account's kept address.
  center.addObserver(key, kNotificationForAccountFaceSaved, [weak](const pf::core::Notification& n) {
    auto bar = weak.lock();
    const auto face = NRAccountFaceOf(n);
    const auto current = NRConfig::unOfCurrentUser();
    if (bar && face && current && lower(face->accountId) == lower(*current)) bar->getUserHeadIcon();
  });

  const double h = bounds().size.height;
  buttonBackground_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 50, 58));
  buttonBackground_->setImage(pf::gfx::imageNamed(kMarker));
  background_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, kWidth + 4, h));
  if (auto bg = pf::gfx::imageNamed(kBarBackground)) background_->setImage(bg->stretchableImage(30, 6));
  background_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  addSubview(background_);

  auto self = std::static_pointer_cast<NRNaviBar>(shared_from_this());
  auto head = NRNavigationButton::initWithFrame(Rect(7, 8, 54, 54), Rect(2, 2, 50, 50), Rect());
  head->setTag(0);
  head->setBackgroundImage(pf::gfx::imageNamed(kHeadBackground), pf::ui::kControlStateNormal);
  head->setBackgroundImage(pf::gfx::imageNamed(kHeadSelectBackground), pf::ui::kControlStateHighlighted);
  if (auto face = pf::gfx::imageNamed(kDefaultFace)) {
    auto round = rounded(face);
    head->setImage(round, pf::ui::kControlStateNormal);
    head->setImage(round, pf::ui::kControlStateHighlighted);
  }
  head->addTarget(self, &NRNaviBar::defaultAction, pf::ui::kControlEventTouchUpInside);
  tabBtns_[0] = head;
  addSubview(head);
  tabbarSplitLine_ = std::make_shared<pf::ui::ImageView>(Rect(12, 68, 44, 3));
  tabbarSplitLine_->setImage(pf::gfx::imageNamed(kTabLine));
  addSubview(tabbarSplitLine_);

  for (int tag = 1; tag <= 5; ++tag) buildTabButton(tag);
  setUnread(NRShellHooks::unreadCounts());

  // Home is selected at the start.
  currentSelect_ = 1;
  tabBtns_[1]->setBackgroundViewShow(true);
  tabBtns_[1]->setTitle(localized(kTabs[0].titleKey), pf::ui::kControlStateNormal);
  tabBtns_[1]->setImage(tabImage(1, "select"), pf::ui::kControlStateNormal);
  buttonBackground_->setFrame(tabBtns_[1]->frame());
  insertSubviewAt(buttonBackground_, 1);

  for (int tag = 7; tag <= 9; ++tag) buildClickButton(tag);
  setHaveNewVersion(NRShellHooks::hasLatestVersion());

  const int orientation = statusBarOrientationInNaviBar();
  splitLine_ = std::make_shared<pf::ui::ImageView>(Rect(14, yOfButtonByType(6, orientation), 39, 3));
  splitLine_->setImage(pf::gfx::imageNamed(kSplitLine));
  splitLine_->setTag(6);
  addSubview(splitLine_);
  getUserHeadIcon();
}

void NRNaviBar::buildTabButton(int tag) {
  auto button = NRNavigationButton::initWithFrame(Rect(9, yOfButtonByType(tag, 1), 50, 58), Rect(0, 0, 50, 58), Rect());
  button->setTag(tag);
  button->setImage(tabImage(tag, "default"), pf::ui::kControlStateNormal);
  button->setImage(tabImage(tag, "highlight"), pf::ui::kControlStateHighlighted);
  button->setShowsTouchWhenHighlighted(false);
  button->addTarget(std::static_pointer_cast<NRNaviBar>(shared_from_this()), &NRNaviBar::defaultAction,
                    pf::ui::kControlEventTouchUpInside);
  tabBtns_[tag] = button;
  addSubview(button);
}

void NRNaviBar::buildClickButton(int tag) {
  const Rect frame(4, yOfButtonByType(tag, statusBarOrientationInNaviBar()), 55, 50);
  std::shared_ptr<pf::ui::Button> button;
  if (tag == 9) button = NRNavigationButton::initWithFrame(frame, Rect(0, 0, 55, 50), Rect());
  else {
    button = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
    button->setFrame(frame);
  }
  button->setTag(tag);
  button->setImage(pf::gfx::imageNamed(kToolPictures[tag - 7]), pf::ui::kControlStateNormal);
  button->setShowsTouchWhenHighlighted(true);
  button->addTarget(std::static_pointer_cast<NRNaviBar>(shared_from_this()), &NRNaviBar::clickAction,
                    pf::ui::kControlEventTouchUpInside);
  clickBtns_[tag - 7] = button;
  addSubview(button);
}

std::shared_ptr<NRNavigationButton> NRNaviBar::getNavButbyType(int pageType) const {
  if (pageType < 2 || pageType > 6) return nullptr;
  return tabBtns_[pageType - 1];
}

void NRNaviBar::switchNavBar(int pageType) {
  if (auto button = getNavButbyType(pageType)) switchTabButtons(button);
}

void NRNaviBar::switchTabButtons(const std::shared_ptr<pf::ui::Button>& button) {
  if (!button) return;
  const int tag = static_cast<int>(button->tag());
  if (currentSelect_ >= 0 && currentSelect_ <= 5) {
    auto& previous = tabBtns_[currentSelect_];
    previous->setTitle(std::string(), pf::ui::kControlStateNormal);
    previous->setBackgroundViewShow(false);
    if (currentSelect_ >= 1) previous->setImage(tabImage(currentSelect_, "default"), pf::ui::kControlStateNormal);
  }
  if (tag != 0) {
    if (buttonBackground_->superview().get() == this) {
      const Rect target = button->frame();
      auto marker = buttonBackground_;
      pf::ui::View::beginAnimations(kMarkerAnimation);
      pf::ui::View::setAnimationDuration(kMarkerDuration);
      marker->setFrame(target);
      pf::ui::View::commitAnimations();
    } else {
      buttonBackground_->setFrame(button->frame());
      insertSubviewAt(buttonBackground_, 1);
    }
  } else {
    buttonBackground_->removeFromSuperview();
  }
  if (tag >= 1 && tag <= 5) {
    button->setImage(tabImage(tag, "select"), pf::ui::kControlStateNormal);
    if (tag != 4) button->setTitle(localized(kTabs[tag - 1].titleKey), pf::ui::kControlStateNormal);
  }
  if (auto nav = std::dynamic_pointer_cast<NRNavigationButton>(button)) nav->setBackgroundViewShow(true);
  currentSelect_ = tag;
}

void NRNaviBar::defaultAction(pf::ui::Control& sender) {
  const int tag = static_cast<int>(sender.tag());
  if (tag < 0 || tag > 5) return;
  auto d = delegate_.lock();
  if (tag != currentSelect_) {
    switchTabButtons(tabBtns_[tag]);
    if (d) d->btnDidClick(*this, tag);
  } else if (d) {
    d->btnDidClickWhenSelected(*this, tag);
  }
}

void NRNaviBar::clickAction(pf::ui::Control& sender) {
  const int tag = static_cast<int>(sender.tag());
  if (tag < 7 || tag > 9) return;
  if (tag == 9) {
    auto config = NRConfig::sharedInstance();
    if (NRShellHooks::hasLatestVersion() && !config->hasShownForSettingNewTip()) config->setHasShownForSettingNewTip(true);
    setHaveNewVersion(false);
  }
  if (auto d = delegate_.lock()) d->btnDidClick(*this, tag);
}

void NRNaviBar::setUnread(const NRUnreadCounts& counts) {
  tabBtns_[1]->setUnRead(badgeText(counts.unreadHome));
  tabBtns_[2]->setUnRead(badgeText(counts.unreadAtme));
  tabBtns_[3]->setUnRead(badgeText(counts.unreadDirect));
  tabBtns_[0]->setUnRead(badgeText(counts.unreadFollower));
}

void NRNaviBar::unReadDidChange(const pf::core::Notification& n) { setUnread(NRShellHooks::unreadCounts(n.object)); }

void NRNaviBar::setHaveNewVersion(bool have) {
  auto settings = std::dynamic_pointer_cast<NRNavigationButton>(clickBtns_[2]);
  if (!settings) return;
  if (have && !NRConfig::sharedInstance()->hasShownForSettingNewTip()) settings->setUnRead(std::string("new"));
  else settings->setUnRead(std::nullopt);
}

void NRNaviBar::versionUpdateNotify(const pf::core::Notification& n) { setHaveNewVersion(n.object.toBool()); }

void NRNaviBar::showHeadIcon(const std::shared_ptr<pf::gfx::Image>& picture) {
  if (!picture) return;
  headIcon_ = rounded(picture);
  tabBtns_[0]->setImage(headIcon_, pf::ui::kControlStateNormal);
  tabBtns_[0]->setImage(headIcon_, pf::ui::kControlStateHighlighted);
}

void NRNaviBar::OnHeadPortraitDidChange(const pf::core::Notification& n) {
  showHeadIcon(n.userInfo[kNotificationHeadPortraitDidChangeKey].objectAs<pf::gfx::Image>());
}

void NRNaviBar::getUserHeadIcon() {
  const auto current = NRConfig::unOfCurrentUser();
  if (!current) return;
  std::optional<std::string> faceUrl;
  for (const auto& account : NRConfig::createAllLoginUsers()) {
    if (!account || !account->accountId()) continue;
    if (lower(*account->accountId()) == lower(*current)) faceUrl = account->faceUrl();
  }
  if (!faceUrl || faceUrl->empty()) return;
  auto manager = NRImagesManagerV2::sharedInstance();
  auto self = std::static_pointer_cast<NRNaviBar>(shared_from_this());
  if (faceRequest_) manager->cancelRequestTarget(self, faceRequest_);
  std::weak_ptr<NRNaviBar> weak = self;
  std::shared_ptr<pf::gfx::Image> image;
  faceRequest_ = manager->getImage(&image, faceUrl, kFaceSize, false, 0, self,
                                   [weak](const pf::core::Notification& n) {
                                     auto bar = weak.lock();
                                     if (!bar) return;
                                     NRImagesManagerV2::sharedInstance()->cancelRequestTarget(bar, bar->faceRequest_);
                                     bar->faceRequest_.reset();
                                     auto response = n.object.objectAs<NRGetImageResponse>();
                                     if (!response || response->ret() != 0) return;
                                     std::shared_ptr<pf::gfx::Image> picture = response->image();
                                     if (response->isGif() && response->gifPath()) {
                                       if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) picture = gif;
                                     }
                                     bar->showHeadIcon(picture);
                                   },
                                   {});
  if (image) showHeadIcon(image);
}

void NRNaviBar::respondToRotate(int orientation) {
  const double h = pf::ui::isPortrait(orientation) ? 1004 : 748;
  Rect f = frame();
  f.size.height = h;
  setFrame(f);
  background_->setFrame(Rect(0, 0, f.size.width + 4, h));
  for (int tag = 7; tag <= 9; ++tag) {
    Rect b = clickBtns_[tag - 7]->frame();
    b.origin.y = yOfButtonByType(tag, orientation);
    clickBtns_[tag - 7]->setFrame(b);
  }
  splitLine_->setFrame(Rect(14, yOfButtonByType(6, orientation), 39, 3));
}
