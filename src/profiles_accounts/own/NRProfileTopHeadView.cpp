/*
 * Shows the user's face, nickname, account id and personal details, and runs the change of the
 * face picture. onEditFace leads through an action sheet, or directly, to openPicker;
 * didTakePicture encodes the result and starts the upload, and one of the updateUserInfo callbacks
 * ends it. isUpdating_ is true from the chosen picture to that end and blocks a second change.
 * accountInfo_ is what the handlers work on: setAccount sets it and a successful upload replaces
 * it.
 */
#include "profiles_accounts/NRProfileTopHeadView.h"

#include "../common/OwnFaceSpread.h"
#include "../common/ProfileUiSupport.h"
#include "app_shell/NRCombineButton.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRBaseUIViewController.h"
#include "profiles_accounts/NREditProfileController.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Format.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImagePickerSource.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "richtext/NRClickItem.h"

using nrprofile::localized;
using nrprofile::rgb;
using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

// Posted at the end of updateUserInfoSucceed; observers have to use exactly this string.
constexpr const char* kProfileDidChange = "kNotificationPersonalProfileDidChange";

// Title under an icon, twice the icon wide with the icon 20 points in.
std::shared_ptr<NRCombineButton> functionButton(const std::string& title, const char* image, const char* highlight,
                                                pf::gfx::Point position) {
  auto icon = pf::gfx::imageNamed(image);
  // A missing icon falls back to 40 by 40, which gives a button of 80 by 70 with the title from y
  // = 32. The fixed offset of 20 centres the icon only at a width of 40.
  const double w = icon ? icon->size().width : 40;
  const double h = icon ? icon->size().height : 40;
  auto button = NRCombineButton::initWithFrame(Rect(position.x, position.y, 2 * w, h + 30), Rect(20, 0, w, h),
                                               Rect(1, h - 8, 2 * w, 30), Rect(20, 0, w, h));
  button->setShowsTouchWhenHighlighted(false);
  button->titleLabel()->setFont(pf::gfx::Font::systemFont(13));
  button->titleLabel()->setTextAlignment(pf::gfx::TextAlignment::Center);
  button->setTitleColor(rgb(145, 153, 162), pf::ui::kControlStateNormal);
  button->setBackgroundColor(Color::clear());
  button->setImage(icon, pf::ui::kControlStateNormal);
  button->setBackgroundImage(pf::gfx::imageNamed(highlight), pf::ui::kControlStateHighlighted);
  button->setTitle(title, pf::ui::kControlStateNormal);
  return button;
}

}  // namespace

std::shared_ptr<NRProfileTopHeadView> NRProfileTopHeadView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRProfileTopHeadView>(frame);
  view->setBackgroundColor(rgb(238, 238, 238, 0.5));
  // Comes after make_shared because the handlers need shared_from_this().
  view->buildUI();
  return view;
}

NRProfileTopHeadView::NRProfileTopHeadView(const Rect& frame) : pf::ui::View(frame) {}

NRProfileTopHeadView::~NRProfileTopHeadView() {
  // The update manager is shared: it must not answer a head that is gone.
  if (isUpdating_) NRLogicService::shareService()->updateUserInfoSetDelegate(nullptr);
  // Both delegates are cleared before dismissing, so that no dismissal callback reaches this
  // object during its destruction.
  if (imagePopover_) {
    imagePopover_->setDelegate({});
    imagePopover_->dismissPopoverAnimated(false);
  }
  if (actionSheet_) {
    actionSheet_->setDelegate({});
    if (actionSheet_->isVisible()) actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), false);
  }
}

void NRProfileTopHeadView::buildUI() {
  const double w = frame().size.width;
  // w - 137 is the left edge of 123 plus a right margin of 14. The gender label gives up another
  // 100 points, which at a width of 480 ends it at 366, clear of the edit button at 400.
  nickLabel_ = std::make_shared<pf::ui::Label>(Rect(123, 24, w - 137, 24));
  nickLabel_->setFont(pf::gfx::Font::boldSystemFont(19));
  nickLabel_->setTextColor(rgb(48, 44, 36));
  nickLabel_->setBackgroundColor(Color::clear());
  accountIdLabel_ = std::make_shared<pf::ui::Label>(Rect(123, 54, w - 137, 20));
  accountIdLabel_->setFont(pf::gfx::Font::systemFont(16));
  accountIdLabel_->setTextColor(rgb(190, 190, 190));
  accountIdLabel_->setBackgroundColor(Color::clear());
  genderAgeLabel_ = std::make_shared<pf::ui::Label>(Rect(123, 78, w - 237, 24));
  genderAgeLabel_->setFont(pf::gfx::Font::systemFont(17));
  genderAgeLabel_->setTextColor(rgb(48, 44, 36));
  genderAgeLabel_->setBackgroundColor(Color::clear());

  // The buttons belong to this view, so handlers holding it strongly would form a cycle and it
  // would never be freed.
  std::weak_ptr<NRProfileTopHeadView> weak = std::static_pointer_cast<NRProfileTopHeadView>(shared_from_this());
  const auto owner = std::weak_ptr<const void>(std::static_pointer_cast<const void>(shared_from_this()));
  faceButton_ = std::make_shared<pf::ui::Button>(Rect(14, 14, 95, 95));
  faceButton_->setShowsTouchWhenHighlighted(true);
  faceButton_->addTarget(
      owner, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto head = weak.lock()) head->onHeadButtonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  faceView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 95, 95));
  faceView_->setImage(pf::gfx::imageNamed("defaultface.png"));
  // Without clipping, the corner radius would not round the picture itself.
  faceView_->setClipsToBounds(true);
  faceView_->layer()->setCornerRadius(4);
  faceView_->layer()->setBorderWidth(0.1);
  faceView_->layer()->setBorderColor(Color::rgba(0.5, 0.5, 0.5, 1));
  faceButton_->addSubview(faceView_);

  editButton_ = functionButton(localized("str_edit_profile_tip"), "edit_profile.png", "img_otherinfo_bg_pressed.png",
                               {400, 54});
  editButton_->addTarget(
      owner, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto head = weak.lock()) head->onEdit();
      },
      pf::ui::kControlEventTouchUpInside);

  // Covers 79 to 118 both ways and so overlaps the lower right corner of the face, which ends at
  // 109. It has to be added after faceButton_ to lie on top there.
  cameraButton_ = std::make_shared<pf::ui::Button>(Rect(79, 79, 39, 39));
  cameraButton_->setBackgroundImage(pf::gfx::imageNamed("infor_head_change_default.png"), pf::ui::kControlStateNormal);
  cameraButton_->setBackgroundImage(pf::gfx::imageNamed("infor_head_change_pressed.png"),
                                    pf::ui::kControlStateHighlighted);
  cameraButton_->addTarget(
      owner, [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto head = weak.lock()) head->onEditFace();
      },
      pf::ui::kControlEventTouchUpInside);

  for (const std::shared_ptr<pf::ui::View>& v : std::initializer_list<std::shared_ptr<pf::ui::View>>{
           nickLabel_, accountIdLabel_, genderAgeLabel_, faceButton_, editButton_, cameraButton_})
    addSubview(v);
}

// Parts that are unknown are left out. Gender 1, age 20 and a province give the word for male, "
// 20", the word for years, two spaces and the province; a gender other than 1 or 2 leaves a single
// space in front.
std::string NRProfileTopHeadView::genderAgeText(const NRDataAccount& account) {
  std::string text = " ";
  if (account.gender() == 1) text = localized("male");
  if (account.gender() == 2) text = localized("female");
  if (account.age() > 0) text.append(" ").append(std::to_string(account.age())).append(localized("years"));
  if (account.province()) text += "  " + *account.province();
  return text;
}

// A null account is stored too, which turns off face viewing and face changing, but the labels
// keep their last text.
void NRProfileTopHeadView::setAccount(const std::shared_ptr<NRDataAccount>& account) {
  accountInfo_ = account;
  if (!account) return;
  nickLabel_->setText(account->nickName().value_or(""));
  accountIdLabel_->setText(std::string("@").append(account->accountId().value_or("")));
  genderAgeLabel_->setText(genderAgeText(*account));
}

void NRProfileTopHeadView::setFaceIcon(const std::shared_ptr<pf::gfx::Image>& image) {
  // A null image keeps the current picture, such as the default face set in buildUI.
  if (image) faceView_->setImage(image);
}

void NRProfileTopHeadView::onHeadButtonClicked() {
  // Without a face address there is no large picture to open, so the tap is ignored.
  if (!accountInfo_ || !accountInfo_->faceUrl() || accountInfo_->faceUrl()->empty()) return;
  if (auto page = NRBaseUIViewController::topPage())
    page->showLargeImageView(accountInfo_->faceUrl(), 0, 3, std::make_shared<NRImageObject>(faceView_->image()));
}

void NRProfileTopHeadView::onEdit() {
  NREditProfileController::shareShowEditProfileController(accountInfo_, faceView_->image());
}

void NRProfileTopHeadView::onEditFace() {
  // A running upload must finish first, since its result will replace accountInfo_ and release the
  // lock.
  if (!accountInfo_ || isUpdating_) return;
  // Without a camera there is just one source left, so the sheet is skipped.
  if (!pf::ui::ImagePickerSource::isSourceTypeAvailable(pf::ui::ImagePickerSourceType::Camera)) {
    openPicker(pf::ui::ImagePickerSourceType::PhotoLibrary);
    return;
  }
  // The sheet is kept while it is up and given away in willDismissWithButtonIndex, so a later tap
  // builds a new one. The order of the two titles fixes the indexes that clickedButtonAtIndex
  // tests.
  if (!actionSheet_) {
    actionSheet_ = std::make_shared<pf::ui::ActionSheet>(
        "", std::static_pointer_cast<NRProfileTopHeadView>(shared_from_this()), std::nullopt, std::nullopt,
        std::vector<std::string>{localized("str_edit_profile_option_camera"),
                                 localized("str_edit_profile_option_localphoto")});
  }
  actionSheet_->showFromRect(cameraButton_->bounds(), cameraButton_, true);
}

// Index 0 is the camera and 1 the photo library; another index, such as that of a cancel, opens
// nothing.
void NRProfileTopHeadView::clickedButtonAtIndex(pf::ui::ActionSheet&, long index) {
  if (index == 0) openPicker(pf::ui::ImagePickerSourceType::Camera);
  if (index == 1) openPicker(pf::ui::ImagePickerSourceType::PhotoLibrary);
}

void NRProfileTopHeadView::willDismissWithButtonIndex(pf::ui::ActionSheet&, long) {
  // Released on a later turn: the sheet is still running its own dismissal.
  auto sheet = std::move(actionSheet_);
  // The empty task exists for its capture, which keeps the sheet alive until the run loop has run
  // and dropped it. The move has already left actionSheet_ null.
  pf::core::RunLoop::current()->perform([sheet] {});
}

// An earlier popover is closed first. Its delegate is cleared before that, so
// popoverControllerDidDismissPopover cannot reset imagePopover_ in the middle of the dismissal.
void NRProfileTopHeadView::openPicker(pf::ui::ImagePickerSourceType source) {
  if (imagePopover_) {
    imagePopover_->setDelegate({});
    imagePopover_->dismissPopoverAnimated(false);
    imagePopover_.reset();
  }
  auto picker = std::make_shared<OverlayViewController>();
  picker->setOverlayDelegate(std::static_pointer_cast<NRProfileTopHeadView>(shared_from_this()));
  picker->setAllowsEditing(true);
  picker->setupImagePicker(source, false);
  imagePopover_ = std::make_shared<pf::ui::PopoverController>(picker);
  imagePopover_->setDelegate(std::static_pointer_cast<NRProfileTopHeadView>(shared_from_this()));
  imagePopover_->presentPopoverFromRect(cameraButton_->bounds(), cameraButton_, pf::ui::kPopoverArrowDirectionLeft,
                                        true);
}

// Serves dismissals that this class did not start; openPicker and didTakePicture clear the
// delegate and reset the pointer themselves.
void NRProfileTopHeadView::popoverControllerDidDismissPopover(pf::ui::PopoverController&) { imagePopover_.reset(); }

// Takes the picked picture and starts the upload. A null picture or a type of 2 or more is ignored
// before any state changes, so the popover stays open.
void NRProfileTopHeadView::didTakePicture(const std::shared_ptr<const pf::gfx::Image>& picture,
                                          std::int32_t carmeraType) {
  if (!picture || carmeraType >= 2) return;
  if (imagePopover_ && imagePopover_->isPopoverVisible()) {
    imagePopover_->setDelegate({});
    imagePopover_->dismissPopoverAnimated(true);
    imagePopover_.reset();
  }
  // Set before encoding, so that an encoding failure and a failed upload can both be undone by
  // updateFinished.
  isUpdating_ = true;
  editButton_->setEnabled(false);
  auto jpeg = pf::gfx::encodeJPEG(*picture, 1.0);
  if (!jpeg || jpeg->empty()) {
    // Nothing to upload: the head unlocks and says so.
    updateFinished(false);
    return;
  }
  auto facade = NRLogicService::shareService();
  // The delegate and the account have to be in place before modifyUserAvatar starts the work, or
  // its result would have no receiver here.
  facade->updateUserInfoSetDelegate(std::static_pointer_cast<NRProfileTopHeadView>(shared_from_this()));
  facade->updateUserInfoSetAccount(accountInfo_);
  facade->modifyUserAvatar(NRBytes(jpeg->begin(), jpeg->end()));
}

// Common end of each update: releases the lock taken in didTakePicture. On success it shows
// nothing, because updateUserInfoSucceed picks its own message; on failure it first hides what the
// shared tips view may still show.
void NRProfileTopHeadView::updateFinished(bool success) {
  isUpdating_ = false;
  editButton_->setEnabled(true);
  if (success) return;
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(localized("str_edit_profile_save_fail"), 1.0, false);
}

// Unlocks the head, then saves and spreads the new face. An answer without an account, face
// address or account id still unlocks and is stored, but gives no tip and no notification.
void NRProfileTopHeadView::updateUserInfoSucceed(const std::shared_ptr<NRDataAccount>& account) {
  // Copied before accountInfo_ is overwritten, as the comparison below needs the old address.
  const auto previousFace = accountInfo_ ? accountInfo_->faceUrl() : std::nullopt;
  updateFinished(true);
  accountInfo_ = account;
  if (!account || !account->faceUrl() || !account->accountId()) return;
  // The account record keeps the new face for the left bar of later runs;
  // a record the settings file did not take is said at once.
  const bool sameFace = previousFace && *previousFace == *account->faceUrl();
  const bool kept = sameFace ? true : NRConfig::setFaceUrl(account->faceUrl(), *account->accountId());
  // Every list and header that keeps the user's account shows the new face.
  if (!sameFace) nrprofile::spreadOwnFace(*account->accountId(), account->faceUrl());
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  // The upload has succeeded either way; this only tells whether the local record was saved. The
  // failure text depends on the last save error and is given 2.0 instead of 1.0.
  if (!kept)
    tips->showFailedTips(localized(NRConfig::notKeptKey("str_edit_profile_face_not_kept", NRConfig::lastSaveError())),
                         2.0, false);
  else
    tips->showFinishTips(localized("str_edit_profile_save_success"), 1.0, false);
  // Sent even when the record was not kept, since the account itself has changed.
  pf::core::NotificationCenter::defaultCenter().post(kProfileDidChange);
}

// The error code is not used: this and the system error below end in the same failure tip and
// unlock the head.
void NRProfileTopHeadView::updateUserInfoFailed(std::int32_t) { updateFinished(false); }

void NRProfileTopHeadView::updateUserInfoSystemError(std::int32_t) { updateFinished(false); }
