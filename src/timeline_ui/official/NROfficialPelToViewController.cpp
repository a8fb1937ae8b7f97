/*
 * Runs the page of one official account: face, names, introduction, three counts and a follow
 * button. Loading joins the account and follow managers, builds the views and then asks for the
 * account; the answer is stored in officialDataAccount_, which feeds the face request, the counts
 * and the follow button. A failure with no record in hand turns the count tiles into retry
 * buttons. A follow runs from the press to followFinish under followPending_, which blocks a
 * second press and keeps a refresh from enabling the button early. leaveManagers undoes the
 * joining and needs the page still owned by a shared pointer.
 */
#include "timeline_ui/NROfficialPelToViewController.h"

#include <algorithm>
#include <cctype>

#include "app_shell/NRShellSettings.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/NRUtils.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/TextView.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Rect;

namespace {

using pf::core::localized;
using nrfacade::facade;

// Compares account names without regard to letter case, so "AbC" equals "abc". The size test comes
// first because std::equal reads b for as long as a lasts and would run past the end of a shorter
// b.
bool sameAccount(const std::string& a, const std::string& b) {
  // std::tolower is undefined for negative values, which a plain char can hold for bytes above
  // 0x7F, hence the casts to unsigned char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::shared_ptr<pf::ui::Label> label(const Rect& frame, const pf::gfx::FontRef& font, pf::gfx::Color colour) {
  auto l = std::make_shared<pf::ui::Label>(frame);
  l->setFont(font);
  l->setTextColor(colour);
  l->setBackgroundColor(pf::gfx::Color::clear());
  return l;
}

void roundFrame(pf::ui::View& view) {
  // Without clipping, a square picture would show past the rounded corners.
  view.setClipsToBounds(true);
  view.layer()->setCornerRadius(4);
  view.layer()->setBorderWidth(0.1);
}

}  // namespace

std::shared_ptr<NROfficialPelToViewController> NROfficialPelToViewController::create() {
  return std::make_shared<NROfficialPelToViewController>();
}

// The name is read once here and kept, so joining, refreshing and leaving the account manager all
// use the same id.
NROfficialPelToViewController::NROfficialPelToViewController() : officialId_(NRShellSettings::officialAccountName()) {}

NROfficialPelToViewController::~NROfficialPelToViewController() {
  // Delegates are held weakly by the managers; only the face request is
  // registered under this page's address and must be withdrawn.
  if (faceIconRequest_) NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
}

// The request is ignored because the page takes its account from the shell settings; a new page is
// made for each request.
void NROfficialPelToViewController::registerWithPageFactory() {
  NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::OfficialAccount),
                                [](const NRScreenRequest&) -> std::shared_ptr<pf::ui::ViewController> { return create(); });
}

// False means either not followed or no record yet, so a caller that must tell the two apart has
// to test officialDataAccount_ as well.
bool NROfficialPelToViewController::isFollowing() const {
  return officialDataAccount_ && officialDataAccount_->isFollowing() != 0;
}

// The order matters: the delegates are joined and the views built before the refresh is asked for,
// so an answer that comes at once finds both in place.
void NROfficialPelToViewController::viewDidLoad() {
  setTitle(localized("setting_OfficialPelTo"));
  initMainLogic();
  initMainUI();
  facade()->accountManagerRefreshAccount(officialId_);
}

void NROfficialPelToViewController::initMainLogic() {
  auto self = shared_from_this();
  facade()->accountManagerAddDelegate(self, officialId_);
  // The user's id is kept in a member so that leaveManagers withdraws the delegate under the id it
  // was added with, even if the current user has changed by then.
  currentAccount_ = NRConfig::unOfCurrentUser();
  facade()->followManagerSetCurrentAccountId(currentAccount_);
  facade()->followManagerAddDelegate(self, currentAccount_);
  joined_ = true;
}

// Undoes initMainLogic; joined_ makes a second call do nothing. It cannot be left to the
// destructor, where shared_from_this() throws because no shared owner remains.
void NROfficialPelToViewController::leaveManagers() {
  if (!joined_) return;
  joined_ = false;
  auto self = shared_from_this();
  facade()->accountManagerRemoveDelegate(self, officialId_);
  facade()->followManagerRemoveDelegate(self, currentAccount_);
}

// Builds one count tile at the given x and hands its two labels back through title and number, so
// that updateUIData can fill in the count later. The number reads "-" until an account arrives.
std::shared_ptr<pf::ui::Button> NROfficialPelToViewController::tile(double x, const char* background,
                                                                   const char* titleKey,
                                                                   std::shared_ptr<pf::ui::Label>* title,
                                                                   std::shared_ptr<pf::ui::Label>* number) {
  auto button = std::make_shared<pf::ui::Button>(Rect(x, 263, 166, 63));
  button->setBackgroundImage(pf::gfx::imageNamed(background), pf::ui::kControlStateNormal);
  // The tiles take taps only while the account could not be had.
  button->setUserInteractionEnabled(false);
  // The page owns the button, so a strong pointer in the tap handler would form a cycle and
  // neither would be freed.
  std::weak_ptr<NROfficialPelToViewController> weak =
      std::static_pointer_cast<NROfficialPelToViewController>(shared_from_this());
  button->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto page = weak.lock()) page->reloadFailedAccount();
      },
      pf::ui::kControlEventTouchUpInside);
  *title = label(Rect(0, 12, 166, 23), pf::gfx::Font::systemFont(18), pf::gfx::Color::black());
  (*title)->setTextAlignment(pf::gfx::TextAlignment::Center);
  (*title)->setText(localized(titleKey));
  button->addSubview(*title);
  *number = label(Rect(0, 35, 166, 23), pf::gfx::Font::systemFont(18), pf::gfx::Color::black());
  (*number)->setTextAlignment(pf::gfx::TextAlignment::Center);
  (*number)->setText("-");
  button->addSubview(*number);
  view()->addSubview(button);
  return button;
}

void NROfficialPelToViewController::initMainUI() {
  const auto& root = view();
  root->setBackgroundColor(pf::gfx::Color::white());

  faceIcon_ = std::make_shared<pf::ui::ImageView>(Rect(21, 21, 80, 80));
  faceIcon_->setImage(pf::gfx::imageNamed("defaultface.png"));
  roundFrame(*faceIcon_);
  root->addSubview(faceIcon_);
  // The overlay reaches one point past the face on each side: the face covers 21 to 101, the
  // overlay 20 to 102. It is added after the face so that it lies on top.
  imageCorner_ = std::make_shared<pf::ui::ImageView>(Rect(20, 20, 82, 82));
  imageCorner_->setImage(pf::gfx::imageNamed("officialpelto_defalute.png"));
  roundFrame(*imageCorner_);
  root->addSubview(imageCorner_);

  nickNameLabel_ = label(Rect(115, 30, 150, 25), pf::gfx::Font::boldSystemFont(20), pf::gfx::Color::black());
  nickNameLabel_->setText(localized("setting_official_nickname"));
  root->addSubview(nickNameLabel_);
  vipIcon_ = std::make_shared<pf::ui::ImageView>(Rect(270, 30, 26, 26));
  vipIcon_->setImage(pf::gfx::imageNamed("mark.png"));
  root->addSubview(vipIcon_);
  accountIdLabel_ = label(Rect(115, 70, 150, 25), pf::gfx::Font::systemFont(18), NRUtils::colorWithRGB(0xC3C3C3));
  accountIdLabel_->setText("@" + officialId_);
  root->addSubview(accountIdLabel_);

  introductionDataLabel_ = std::make_shared<pf::ui::TextView>(Rect(25, 116, 495, 95));
  introductionDataLabel_->setFont(pf::gfx::Font::systemFont(18));
  introductionDataLabel_->setTextColor(pf::gfx::Color::black());
  introductionDataLabel_->setBackgroundColor(pf::gfx::Color::clear());
  introductionDataLabel_->setEditable(false);
  introductionDataLabel_->setUserInteractionEnabled(false);
  introductionDataLabel_->setText(localized("setting_official_introduct"));
  root->addSubview(introductionDataLabel_);
  homePageDataLabel_ = label(Rect(30, 221, 360, 30), pf::gfx::Font::systemFont(18), pf::gfx::Color::black());
  homePageDataLabel_->setText(localized("setting_official_homepage"));
  root->addSubview(homePageDataLabel_);

  followBtn_ = std::make_shared<pf::ui::Button>(Rect(427, 20, 93, 37));
  followBtn_->setBackgroundImage(pf::gfx::imageNamed("button_officialPelTo_follow_normal.png"),
                                 pf::ui::kControlStateNormal);
  followBtn_->setBackgroundImage(pf::gfx::imageNamed("button_officialPelTo_follow_pressed.png"),
                                 pf::ui::kControlStateHighlighted);
  followBtn_->setTitleColor(pf::gfx::Color::black(), pf::ui::kControlStateNormal);
  // Shown and usable once the account has arrived: until then whether it is
  // followed is not known, and a follow needs its record.
  followBtn_->setHidden(true);
  followBtn_->setEnabled(false);
  std::weak_ptr<NROfficialPelToViewController> weak =
      std::static_pointer_cast<NROfficialPelToViewController>(shared_from_this());
  followBtn_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto page = weak.lock()) page->followBtnPressed();
      },
      pf::ui::kControlEventTouchUpInside);
  root->addSubview(followBtn_);

  // The three tiles stand edge to edge, each 166 wide: 23 + 166 = 189 and 189 + 166 = 355.
  // Changing the width in tile() means moving these x values too.
  broadCastBtn_ = tile(23, "button_officialPelTo_guangbo.png", "setting_official_guangbo", &broadCastTitleLabel_,
                       &broadCastNumLabel_);
  followerBtn_ = tile(189, "button_officialPelTo_tingzhong.png", "setting_official_tingzhong", &followerTitleLabel_,
                      &followerNumLabel_);
  followeringBtn_ = tile(355, "button_officialPelTo_shouting.png", "setting_official_shouting",
                         &followeringTitleLabel_, &followeringNumLabel_);

  // The message spans the three tiles (3 x 166 = 498 from x 23) and starts 10 points below them,
  // as they end at 263 + 63 = 326.
  loadFailedLabel_ = label(Rect(23, 336, 498, 25), pf::gfx::Font::systemFont(16), NRUtils::colorWithRGB(0x808080));
  loadFailedLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  loadFailedLabel_->setText(localized("setting_official_load_fail"));
  loadFailedLabel_->setHidden(true);
  root->addSubview(loadFailedLabel_);

  // The indicator is only prepared here; followStart adds it to the view and places it when a
  // follow begins.
  actIndicator_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::White);
  actIndicator_->setHidesWhenStopped(true);
  actIndicator_->setColor(NRUtils::colorWithRGB(0x606870));
}

// ---- Account --------------------------------------------------------------------------------

void NROfficialPelToViewController::accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account,
                                                                const std::string&) {
  // A null record is ignored: the record shown, the tiles and the failure message stay as they
  // are.
  if (!account) return;
  // The record is stored first because getFaceIconImage and updateUIData both read it from this
  // member.
  officialDataAccount_ = account;
  setTilesTakeTaps(false);
  getFaceIconImage();
  updateUIData();
}

void NROfficialPelToViewController::accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>&,
                                                                      const std::string&, std::int32_t) {
  // A record shown stays; only a page without one waits for another try.
  if (officialDataAccount_) return;
  // Marks that a retry is allowed; reloadFailedAccount clears it when the retry is sent.
  accountFailed_ = true;
  setTilesTakeTaps(true);
}

void NROfficialPelToViewController::reloadFailedAccount() {
  // The flag alone is not enough: a success that arrives after a failure leaves accountFailed_
  // set, so the record is tested as well.
  if (!accountFailed_ || officialDataAccount_) return;
  // Cleared before the request goes out, so further taps or rotations send nothing until this try
  // has failed too.
  accountFailed_ = false;
  setTilesTakeTaps(false);
  facade()->accountManagerRefreshAccount(officialId_);
}

// Turning the device also counts as a retry after a failure; with an account shown or a request
// still open it asks for nothing.
void NROfficialPelToViewController::didRotateFromInterfaceOrientation(int fromOrientation) {
  pf::ui::ViewController::didRotateFromInterfaceOrientation(fromOrientation);
  reloadFailedAccount();
}

// Switches the tiles and the failure message together, so the message is visible exactly while a
// tap can retry. The null tests let it run before initMainUI has made the views.
void NROfficialPelToViewController::setTilesTakeTaps(bool take) {
  for (const auto& tile : {broadCastBtn_, followerBtn_, followeringBtn_})
    if (tile) tile->setUserInteractionEnabled(take);
  // The failure is said while a tap may try again.
  if (loadFailedLabel_) loadFailedLabel_->setHidden(!take);
}

// Withdraws the open face request, if there is one, and forgets its handle so that the destructor
// does not cancel it a second time.
void NROfficialPelToViewController::cancelFaceRequest() {
  if (!faceIconRequest_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
  faceIconRequest_.reset();
}

void NROfficialPelToViewController::getFaceIconImage() {
  // The old request is withdrawn before the early returns, so a new record without a face address
  // does not later receive the picture asked for by the previous one.
  cancelFaceRequest();
  if (!officialDataAccount_) return;
  const auto url = officialDataAccount_->faceUrl();
  if (!url || url->empty()) return;
  // The account is remembered with the request, because the record may have been replaced by the
  // time the picture arrives; faceIconImageFinish compares the two.
  const std::string requestedFor = officialDataAccount_->accountId().value_or(officialId_);
  std::weak_ptr<NROfficialPelToViewController> weak =
      std::static_pointer_cast<NROfficialPelToViewController>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  // The call can answer in two ways: it fills image at once when the face is held at this size,
  // and it returns a handle that is kept for withdrawing the request.
  faceIconRequest_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, kFaceSize, false, kFaceImageType, static_cast<const void*>(this),
      [weak, requestedFor](const pf::core::Notification& n) {
        if (auto page = weak.lock()) page->faceIconImageFinish(n, requestedFor);
      });
  // Not held at this size: a face held at another size stands in meanwhile.
  if (!image) image = NRImagesManagerV2::sharedInstance()->getCachedFaceOfAnySize(url);
  if (image) updateFaceIcon(image);
}

void NROfficialPelToViewController::faceIconImageFinish(const pf::core::Notification& n,
                                                        const std::string& requestedFor) {
  // The request is over whatever the outcome, so its handle goes before any of the early returns
  // below.
  cancelFaceRequest();
  auto response = n.object.objectAs<NRGetImageResponse>();
  // A missing response or a code other than 0 leaves the face already shown in place.
  if (!response || response->ret() != 0) return;
  std::shared_ptr<const pf::gfx::Image> image = response->image();
  // A GIF is decoded from its file and passed on with an empty frame list; if decoding yields
  // nothing, the image carried by the response is used.
  if (response->isGif() && response->gifPath()) {
    if (auto file = NRImagesManagerV2::decodeGifFile(*response)) image = file->withFrames({});
  }
  // Only the face of the account shown.
  if (!image || !officialDataAccount_ || !sameAccount(officialDataAccount_->accountId().value_or(""), requestedFor))
    return;
  updateFaceIcon(image);
}

void NROfficialPelToViewController::updateFaceIcon(const std::shared_ptr<const pf::gfx::Image>& image) {
  if (faceIcon_ && image) faceIcon_->setImage(image);
}

void NROfficialPelToViewController::updateUIData() {
  // followBtn_ is null until initMainUI has run, so testing it also covers the count labels made
  // in the same method.
  if (!officialDataAccount_ || !followBtn_) return;
  followBtn_->setTitle(localized(isFollowing() ? "setting_official_quxiaoshouting" : "setting_official_shouting"),
                       pf::ui::kControlStateNormal);
  followBtn_->setHidden(false);
  // A refresh may land while a follow is under way. The title and counts are then updated, but the
  // button stays disabled until followFinish.
  if (!followPending_) followBtn_->setEnabled(true);
  broadCastNumLabel_->setText(std::to_string(officialDataAccount_->postAmount()));
  followerNumLabel_->setText(std::to_string(officialDataAccount_->followerAmount()));
  followeringNumLabel_->setText(std::to_string(officialDataAccount_->followingAmount()));
}

// ---- Follow -------------------------------------------------------------------------------------

void NROfficialPelToViewController::followStart() {
  view()->addSubview(actIndicator_);
  // Centres the 20 by 20 indicator on the button: with the button at 427, 20 and sized 93 by 37,
  // the middle is 473.5, 38.5 and the indicator starts at 463.5, 28.5.
  const pf::gfx::Rect f = followBtn_->frame();
  actIndicator_->setFrame(Rect(f.midX() - 10, f.midY() - 10, 20, 20));
  actIndicator_->startAnimating();
  followBtn_->setEnabled(false);
}

void NROfficialPelToViewController::followBtnPressed() {
  // A follow needs the account record, and one request at a time, since the answer is matched
  // through the single followPending_ flag.
  if (!officialDataAccount_ || followPending_) return;
  followStart();
  // Set before the request is made; an answer delivered during the call would otherwise be dropped
  // by followManagerDidFollowUser.
  followPending_ = true;
  // The manager gets a separate short record filled from the account, so the page's own record
  // changes only in followFinish.
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(officialDataAccount_->accountId());
  account->setNickName(officialDataAccount_->nickName());
  account->setFaceUrl(officialDataAccount_->faceUrl());
  account->setIsVIP(officialDataAccount_->isVIP());
  account->setIsFollowing(officialDataAccount_->isFollowing());
  account->setIsFollower(officialDataAccount_->isFollower());
  // The type tells the state before the press: 1 when the account is followed now, 0 when it is
  // not. followFinish relies on the same meaning.
  facade()->followManagerRequestFollowUser(isFollowing() ? 1 : 0, account);
}

void NROfficialPelToViewController::followManagerDidFollowUser(const std::string& accountId, std::int8_t followType,
                                                               bool isSuccess) {
  // The follow manager tells every page of the current user; only this
  // page's own request about the official account counts here.
  if (!followPending_ || !officialDataAccount_ || !sameAccount(accountId, officialDataAccount_->accountId().value_or("")))
    return;
  followFinish(isSuccess, followType);
}

void NROfficialPelToViewController::followManagerFailedFollowUser(const std::string&, std::int32_t) {
  if (!followPending_) return;
  // The type has no effect here, because followFinish looks at it only after a success.
  followFinish(false, isFollowing() ? 1 : 0);
}

void NROfficialPelToViewController::followFinish(bool success, int type) {
  followPending_ = false;
  actIndicator_->stopAnimating();
  // The state flips only if the record still has the state the request started from. Not followed
  // and type 0: 0 == 0, so it becomes 1. If a refresh has already brought 1, type 0 no longer
  // matches and the record is left alone instead of being flipped back.
  if (officialDataAccount_ && success && type == (isFollowing() ? 1 : 0)) {
    officialDataAccount_->setIsFollowing(isFollowing() ? 0 : 1);
  }
  // The title is set again after a failure too, from the unchanged state; the choice of keys must
  // match the one in updateUIData.
  followBtn_->setTitle(localized(isFollowing() ? "setting_official_quxiaoshouting" : "setting_official_shouting"),
                       pf::ui::kControlStateNormal);
  followBtn_->setEnabled(officialDataAccount_ != nullptr);
}
