#include "profiles_accounts/NREditProfileController.h"

#include <algorithm>

#include "../common/OwnFaceSpread.h"
#include "../common/ProfileUiSupport.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImagePickerSource.h"
#include "pf/ui/UiTypes.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"
#include "storage/NRUnityCacheManager.h"

using nrprofile::localized;
using pf::gfx::Rect;

namespace {

std::string editorLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Two introductions read as the same once cleaned, whatever line ends they
// came with (the service keeps "\r\n" where the box may show "\n").
bool sameIntroduction(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  auto plain = [](const std::optional<std::string>& text) {
    std::string out = text.value_or("");
    std::erase(out, '\r');
    return NREditProfileController::cleanSummary(out);
  };
  return plain(a) == plain(b);
}

// The picture's bitmap alone, upright at scale 1.
std::shared_ptr<const pf::gfx::Image> uprightCopy(const pf::gfx::Image& picture) {
  const pf::gfx::Size size = picture.size();
  auto context = pf::gfx::BitmapContext::create(static_cast<int>(size.width), static_cast<int>(size.height));
  if (!context) return nullptr;
  context->drawImage(picture, Rect(0, 0, size.width, size.height));
  return context->snapshot();
}

}  // namespace

std::shared_ptr<NREditProfileController> NREditProfileController::shareShowEditProfileController(
    const std::shared_ptr<NRDataAccount>& account, const std::shared_ptr<const pf::gfx::Image>& headImage) {
  auto editor = initWithAccount(account);
  editor->setLocationImage(headImage);
  editor->show();
  return editor;
}

std::shared_ptr<NREditProfileController> NREditProfileController::initWithAccount(
    const std::shared_ptr<NRDataAccount>& account) {
  auto editor = std::make_shared<NREditProfileController>();
  editor->dataAccount_ = account;
  if (account) {
    editor->summaryContent_ = account->summary();
    editor->summaryRead_ = account->summary();
    if (account->faceUrl() && !account->faceUrl()->empty()) editor->requestFaceIcon(*account->faceUrl());
    editor->requestRecord();
  }
  return editor;
}

NREditProfileController::NREditProfileController() = default;

NREditProfileController::~NREditProfileController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (newerAlert_) {
    newerAlert_->setDelegate({});
    if (newerAlert_->isVisible()) newerAlert_->dismissWithClickedButtonIndex(-1, false);
  }
  if (isUpdateSummary_ || isUpdateFaceImage_) NRLogicService::shareService()->updateUserInfoSetDelegate(nullptr);
  if (recordId_) {
    // The manager holds its delegates weakly; the removal drops this one.
    NRLogicService::shareService()->accountManagerRemoveDelegate(
        pf::core::ObjectRef(pf::core::ObjectRef(), static_cast<pf::core::Object*>(this)), recordId_);
  }
  if (faceIconRequestContext_)
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequestContext_);
  if (actionSheet_) {
    actionSheet_->setDelegate({});
    if (actionSheet_->isVisible()) actionSheet_->dismissWithClickedButtonIndex(-1, false);
  }
  if (imagePopover_) {
    imagePopover_->setDelegate({});
    if (imagePopover_->isPopoverVisible()) imagePopover_->dismissPopoverAnimated(false);
  }
}

std::string NREditProfileController::cleanSummary(const std::string& text) {
  std::string kept;
  for (char c : text) {
    const char last = kept.empty() ? '\0' : kept.back();
    if (c == ' ' && last == ' ') continue;
    if ((c == '\r' || c == '\n') && last == '\n') continue;
    kept += c;
  }
  return kept;
}

// The panel sits centred across the screen in both orientations.
Rect NREditProfileController::panelFrame(int orientation) {
  return pf::ui::isPortrait(orientation) ? Rect(93, 80, 582, 276) : Rect(221, 36, 582, 276);
}

void NREditProfileController::viewDidLoad() {
  auto self = std::static_pointer_cast<NREditProfileController>(shared_from_this());
  bgView_ = std::make_shared<pf::ui::View>(Rect(0, 0, 1024, 1024));
  bgView_->setBackgroundColor(pf::gfx::Color::black());
  bgView_->setAlpha(0.5);
  view()->addSubview(bgView_);
  editView_ = NREditProfileWrapView::initWithFrame(
      panelFrame(pf::ui::Application::sharedApplication().statusBarOrientation()), self);
  editView_->briefView()->setHeadImageView(locationImage_);
  view()->addSubview(editView_);
  showRecordState();
}

// ---- The service's record ----------------------------------------------------------------

void NREditProfileController::requestRecord() {
  recordId_ = dataAccount_ ? dataAccount_->accountId() : std::nullopt;
  if (!recordId_ || recordId_->empty()) {
    // A record without an id cannot be asked for: it is all there is.
    recordId_.reset();
    recordLoaded_ = true;
    return;
  }
  observeProgramEnd();
  auto facade = NRLogicService::shareService();
  facade->accountManagerAddDelegate(std::static_pointer_cast<pf::core::Object>(shared_from_this()), recordId_);
  facade->accountManagerRefreshAccount(recordId_);
}

void NREditProfileController::showRecordState() {
  if (!editView_) return;
  auto brief = editView_->briefView();
  const bool loaded = recordLoaded_ || !dataAccount_;
  brief->textView()->setEditable(loaded);
  brief->setSummary(loaded ? summaryContent_.value_or("") : std::string());
  editView_->titleView()->enableButtons(dataAccount_ != nullptr, NREditProfileTitleView::kSaveTag);
}

void NREditProfileController::accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account,
                                                          const std::string& accountId) {
  if (!account || !recordId_ || editorLower(accountId) != editorLower(*recordId_)) return;
  if (std::exchange(checkingBeforeSave_, false)) {
    writeOverOrAsk(account);
    return;
  }
  // Another page's refresh brings the record too; once shown, the fields
  // keep what the user typed.
  if (recordLoaded_ || isUpdateSummary_ || isUpdateFaceImage_) return;
  recordLoaded_ = true;
  const auto oldFace = dataAccount_->faceUrl();
  dataAccount_ = account;
  summaryContent_ = account->summary();
  summaryRead_ = account->summary();
  // Words typed here and not saved when the program last ended come back
  // over the record's. A save compares the record with the introduction
  // they were edited from (kept with them): one saved elsewhere since is
  // asked about, as within one run.
  if (auto kept = keptSummary(); kept && !sameIntroduction(kept, summaryRead_)) {
    summaryContent_ = kept;
    if (auto base = keptSummaryBase()) summaryRead_ = *base;
  }
  if (account->faceUrl() && !account->faceUrl()->empty() && account->faceUrl() != oldFace)
    requestFaceIcon(*account->faceUrl());
  takeNewerOwnFace(account);
  showRecordState();
  // 保存 tapped before the record came: the text is the service's own, so
  // only a new face changes anything.
  if (std::exchange(saveAfterRecord_, false)) saveChanges();
}

void NREditProfileController::accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>&,
                                                                const std::string& accountId, std::int32_t) {
  if (!recordId_ || editorLower(accountId) != editorLower(*recordId_)) return;
  if (std::exchange(checkingBeforeSave_, false)) {
    // Whether the service's record moved on cannot be told: nothing is
    // written over it.
    saveFailed();
    return;
  }
  if (recordLoaded_) return;
  // The copy held may be older than the service's: it is neither shown nor
  // saved. 保存 asks again.
  if (std::exchange(saveAfterRecord_, false)) {
    saveFailed();
    return;
  }
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(localized("str_edit_profile_load_fail"), 1.5, false);
}

void NREditProfileController::willRotateToInterfaceOrientation(int orientation, double) {
  if (!editView_) return;
  Rect f = editView_->frame();
  f.origin = panelFrame(orientation).origin;
  editView_->setFrame(f);
  // An open picker points at the face button where it now is.
  if (imagePopover_ && imagePopover_->isPopoverVisible()) {
    auto head = editView_->briefView()->headButton();
    imagePopover_->presentPopoverFromRect(head->bounds(), head, pf::ui::kPopoverArrowDirectionLeft, false);
  }
}

void NREditProfileController::didRotateFromInterfaceOrientation(int fromOrientation) {
  pf::ui::ViewController::didRotateFromInterfaceOrientation(fromOrientation);
  if (!editView_) return;
  // An open menu of picture sources is replaced by a new one at the face button.
  if (actionSheet_ && actionSheet_->isVisible()) {
    auto old = std::move(actionSheet_);
    old->setDelegate({});
    old->dismissWithClickedButtonIndex(-1, false);
    onHeadClicked();
  }
  editView_->briefView()->relayoutActionSheet();
}

void NREditProfileController::show() {
  shown_ = true;
  if (auto major = std::dynamic_pointer_cast<NRMajorViewController>(NRBaseUIViewController::topPage()))
    major->setEditProfileController(std::static_pointer_cast<pf::ui::ViewController>(shared_from_this()));
}

void NREditProfileController::close() {
  shown_ = false;
  if (auto major = std::dynamic_pointer_cast<NRMajorViewController>(NRBaseUIViewController::topPage()))
    major->setEditProfileController(nullptr);
}

// ---- Face ------------------------------------------------------------------------------

void NREditProfileController::requestFaceIcon(const std::string& url) {
  if (faceIconRequestContext_)
    NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequestContext_);
  std::weak_ptr<NREditProfileController> weak =
      std::static_pointer_cast<NREditProfileController>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  faceIconRequestContext_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, 180, false, 2, static_cast<const void*>(this), [weak](const pf::core::Notification& n) {
        if (auto editor = weak.lock()) editor->faceIconLoadFinish(n);
      });
  // Not held at this size: a smaller face held stands in meanwhile.
  if (!image) image = NRImagesManagerV2::sharedInstance()->getCachedFaceOfAnySize(url);
  if (image && editView_) editView_->briefView()->setHeadImageView(image);
}

void NREditProfileController::faceIconLoadFinish(const pf::core::Notification& n) {
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequestContext_);
  faceIconRequestContext_.reset();
  auto response = n.object.objectAs<NRGetImageResponse>();
  if (!response || response->ret() != 0) return;
  std::shared_ptr<pf::gfx::Image> image = response->image();
  if (response->isGif() && response->gifPath()) {
    if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) image = gif->withFrames({});
  }
  // A newly chosen face stays.
  if (image && editView_ && !faceImageChanged_) editView_->briefView()->setHeadImageView(image);
}

void NREditProfileController::onHeadClicked() {
  if (isSaving()) return;
  if (!pf::ui::ImagePickerSource::isSourceTypeAvailable(pf::ui::ImagePickerSourceType::Camera)) {
    openPicker(pf::ui::ImagePickerSourceType::PhotoLibrary);
    return;
  }
  if (!actionSheet_) {
    actionSheet_ = std::make_shared<pf::ui::ActionSheet>(
        "", std::static_pointer_cast<NREditProfileController>(shared_from_this()), std::nullopt, std::nullopt,
        std::vector<std::string>{localized("str_edit_profile_option_camera"),
                                 localized("str_edit_profile_option_localphoto")});
  }
  auto head = editView_->briefView()->headButton();
  actionSheet_->showFromRect(head->bounds(), head, true);
}

void NREditProfileController::clickedButtonAtIndex(pf::ui::ActionSheet&, long index) {
  if (index == 0) openPicker(pf::ui::ImagePickerSourceType::Camera);
  if (index == 1) openPicker(pf::ui::ImagePickerSourceType::PhotoLibrary);
}

void NREditProfileController::didDismissWithButtonIndex(pf::ui::ActionSheet&, long) {
  auto sheet = std::move(actionSheet_);
  pf::core::RunLoop::current()->perform([sheet] {});
}

void NREditProfileController::openPicker(pf::ui::ImagePickerSourceType source) {
  if (imagePopover_) {
    imagePopover_->setDelegate({});
    imagePopover_->dismissPopoverAnimated(false);
    imagePopover_.reset();
  }
  auto self = std::static_pointer_cast<NREditProfileController>(shared_from_this());
  auto picker = std::make_shared<OverlayViewController>();
  picker->setOverlayDelegate(self);
  picker->setAllowsEditing(true);
  picker->setupImagePicker(source, false);
  imagePopover_ = std::make_shared<pf::ui::PopoverController>(picker);
  imagePopover_->setDelegate(self);
  auto head = editView_->briefView()->headButton();
  imagePopover_->presentPopoverFromRect(head->bounds(), head, pf::ui::kPopoverArrowDirectionLeft, true);
}

void NREditProfileController::popoverControllerDidDismissPopover(pf::ui::PopoverController&) { imagePopover_.reset(); }

void NREditProfileController::didFinishWithCamera() { dismissViewControllerAnimated(true); }

void NREditProfileController::didTakePicture(const std::shared_ptr<const pf::gfx::Image>& picture,
                                             std::int32_t carmeraType) {
  if (!picture || carmeraType < 0 || carmeraType > 1) return;
  if (imagePopover_ && imagePopover_->isPopoverVisible()) {
    imagePopover_->setDelegate({});
    imagePopover_->dismissPopoverAnimated(true);
    imagePopover_.reset();
  }
  auto upright = uprightCopy(*picture);
  if (!upright) return;
  locationImage_ = upright;
  faceImageChanged_ = true;
  if (editView_) editView_->briefView()->setHeadImageView(upright);
}

// ---- Saving ----------------------------------------------------------------------------

void NREditProfileController::onSave() {
  if (!dataAccount_) {
    close();
    return;
  }
  auto brief = editView_->briefView();
  if (recordLoaded_ && !brief->isSummaryLengthNormal()) return;
  editView_->titleView()->showModifyButtonAnimation(false);
  editView_->titleView()->enableButtons(false, NREditProfileTitleView::kSaveTag);
  editView_->titleView()->enableButtons(false, NREditProfileTitleView::kCancelTag);
  if (!recordLoaded_) {
    // The service's record first: the save goes on when it is answered.
    saveAfterRecord_ = true;
    NRLogicService::shareService()->accountManagerRefreshAccount(recordId_);
    return;
  }
  saveChanges();
}

// Only what was changed in this editor goes out: an unchanged
// introduction is not written back (another client may have saved a newer
// one since it was read), and a changed one only once the service's record
// is known to hold what the editor read.
void NREditProfileController::saveChanges() {
  const std::string typed = cleanSummary(editView_->briefView()->summary());
  const bool summaryChanged = !sameIntroduction(typed, summaryRead_);
  if (!summaryChanged && !faceImageChanged_) {
    forgetKeptSummary();
    close();
    return;
  }
  if (!summaryChanged) {
    updateUserAvatar(locationImage_);
    return;
  }
  if (!recordId_) {
    updateUserSummary(typed);
    return;
  }
  checkingBeforeSave_ = true;
  NRLogicService::shareService()->accountManagerRefreshAccount(recordId_);
}

void NREditProfileController::writeOverOrAsk(const std::shared_ptr<NRDataAccount>& current) {
  const std::string typed = cleanSummary(editView_ ? editView_->briefView()->summary() : summaryContent_.value_or(""));
  const bool movedOn = !sameIntroduction(current->summary(), summaryRead_);
  // Gender and birthday go out with the introduction: the service's own.
  dataAccount_ = current;
  if (!movedOn) {
    updateUserSummary(typed);
    return;
  }
  newerRecord_ = current;
  auto self = std::static_pointer_cast<NREditProfileController>(shared_from_this());
  newerAlert_ = std::make_shared<pf::ui::AlertView>(
      localized("str_edit_profile_newer_title"), localized("str_edit_profile_newer_message"),
      std::static_pointer_cast<pf::ui::AlertViewDelegate>(self), localized("str_edit_profile_take_newer"),
      std::vector<std::string>{localized("str_edit_profile_keep_mine")});
  newerAlert_->show();
}

void NREditProfileController::clickedButtonAtIndex(pf::ui::AlertView& alert, long index) {
  if (&alert != newerAlert_.get()) return;
  newerAlert_.reset();
  auto newer = std::move(newerRecord_);
  newerRecord_.reset();
  if (!newer) return;
  summaryRead_ = newer->summary();
  if (index == 1) {
    // Keep mine: written over the newer record, knowingly.
    updateUserSummary(cleanSummary(editView_ ? editView_->briefView()->summary() : summaryContent_.value_or("")));
    return;
  }
  // Take the newer: the box shows it and nothing is written; the editor stays
  // open (a new face chosen is still to be saved).
  summaryContent_ = newer->summary();
  if (editView_) {
    editView_->briefView()->setSummary(summaryContent_.value_or(""));
    editView_->titleView()->showModifyButtonAnimation(true);
    editView_->titleView()->enableButtons(true, NREditProfileTitleView::kSaveTag);
    editView_->titleView()->enableButtons(true, NREditProfileTitleView::kCancelTag);
  }
}

// ---- Words not saved at the program's end ----------------------------------------------

namespace {
constexpr const char* kUnsavedSummaryKey = "EditProfileUnsavedSummary";
// The introduction those words were edited from (words kept by an older
// version have none: the record read at the next opening stands for it).
constexpr const char* kUnsavedSummaryBaseKey = "EditProfileUnsavedSummaryBase";
}

void NREditProfileController::observeProgramEnd() {
  std::weak_ptr<NREditProfileController> weak =
      std::static_pointer_cast<NREditProfileController>(shared_from_this());
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), pf::ui::kApplicationWillTerminateNotification,
      [weak](const pf::core::Notification&) {
        if (auto editor = weak.lock()) editor->keepAtProgramEnd();
      });
}

void NREditProfileController::keepAtProgramEnd() {
  if (!editView_ || !recordLoaded_ || !shown_) return;
  const std::string typed = editView_->briefView()->summary();
  if (sameIntroduction(typed, summaryRead_)) return;
  NRConfig::setValueForSettingKey(kUnsavedSummaryBaseKey, true, pf::core::Value(summaryRead_.value_or("")));
  NRConfig::setValueForSettingKey(kUnsavedSummaryKey, true, pf::core::Value(typed));
}

std::optional<std::string> NREditProfileController::keptSummaryBase() {
  const auto base = NRConfig::valueForSettingKey(kUnsavedSummaryBaseKey, true);
  if (!base.string()) return std::nullopt;
  return *base.string();
}

std::optional<std::string> NREditProfileController::keptSummary() {
  const auto kept = NRConfig::valueForSettingKey(kUnsavedSummaryKey, true);
  if (!kept.string() || kept.string()->empty()) return std::nullopt;
  return *kept.string();
}

void NREditProfileController::forgetKeptSummary() {
  if (keptSummary()) NRConfig::setValueForSettingKey(kUnsavedSummaryKey, true, pf::core::Value(std::string()));
  if (keptSummaryBase()) NRConfig::setValueForSettingKey(kUnsavedSummaryBaseKey, true, pf::core::Value());
}

void NREditProfileController::updateUserSummary(const std::string& text) {
  isUpdateSummary_ = true;
  auto facade = NRLogicService::shareService();
  facade->updateUserInfoSetDelegate(std::static_pointer_cast<NREditProfileController>(shared_from_this()));
  facade->updateUserInfoSetAccount(dataAccount_);
  facade->modifyUserSummary(text);
}

void NREditProfileController::updateUserAvatar(const std::shared_ptr<const pf::gfx::Image>& image) {
  isUpdateFaceImage_ = true;
  // The chosen picture is built at scale 1: full quality.
  auto jpeg = image ? pf::gfx::encodeJPEG(*image, 1.0) : std::nullopt;
  if (!jpeg || jpeg->empty()) {
    // Nothing to upload: the editor says so and keeps the picture.
    saveFailed();
    return;
  }
  auto facade = NRLogicService::shareService();
  facade->updateUserInfoSetDelegate(std::static_pointer_cast<NREditProfileController>(shared_from_this()));
  facade->updateUserInfoSetAccount(dataAccount_);
  facade->modifyUserAvatar(NRBytes(jpeg->begin(), jpeg->end()));
}

void NREditProfileController::updateUserInfoSucceed(const std::shared_ptr<NRDataAccount>& account) {
  const auto current = NRConfig::unOfCurrentUser();
  if (!account || !account->accountId() || !current || editorLower(*account->accountId()) != editorLower(*current)) return;
  isUpdateSummary_ = false;
  if (isUpdateFaceImage_) {
    isUpdateFaceImage_ = false;
    if (!account->faceUrl() || account->faceUrl()->empty()) {
      // The upload answered without the new face: not saved.
      saveFailed();
      return;
    }
    faceImageChanged_ = false;
    // The account record keeps the new face for the left bar of later runs;
    // a record the settings file did not take is said at once.
    bool kept = true;
    if (dataAccount_->accountId() && (!dataAccount_->faceUrl() || *dataAccount_->faceUrl() != *account->faceUrl()))
      kept = NRConfig::setFaceUrl(account->faceUrl(), *dataAccount_->accountId());
    // Every list and header that keeps the user's account shows the new
    // face at once, not after its next refresh; the screens reload once.
    nrprofile::spreadOwnFace(*account->accountId(), account->faceUrl());
    saveSucceeded(kept ? 0 : NRConfig::lastSaveError());
    return;
  }
  if (faceImageChanged_) {
    updateUserAvatar(locationImage_);
    return;
  }
  // The record the service answered may carry a face saved in another
  // program: the left bar and the lists take it as they take one saved here.
  takeNewerOwnFace(account);
  saveSucceeded();
}

void NREditProfileController::takeNewerOwnFace(const std::shared_ptr<NRDataAccount>& account) {
  const auto current = NRConfig::unOfCurrentUser();
  if (!account || !account->accountId() || !current || editorLower(*account->accountId()) != editorLower(*current))
    return;
  if (!account->faceUrl() || account->faceUrl()->empty()) return;
  for (const auto& user : NRConfig::createAllLoginUsers()) {
    if (!user || !user->accountId() || editorLower(*user->accountId()) != editorLower(*current)) continue;
    if (user->faceUrl() == account->faceUrl()) return;
    NRConfig::setFaceUrl(account->faceUrl(), *user->accountId());
    nrprofile::spreadOwnFace(*account->accountId(), account->faceUrl());
    return;
  }
}

void NREditProfileController::saveSucceeded(int faceNotKept) {
  forgetKeptSummary();
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  if (faceNotKept != 0)
    tips->showFailedTips(localized(NRConfig::notKeptKey("str_edit_profile_face_not_kept", faceNotKept)), 2.0, false);
  else
    tips->showFinishTips(localized("str_edit_profile_save_success"), 1.0, false);
  pf::core::NotificationCenter::defaultCenter().post(kProfileDidChange);
  close();
}

void NREditProfileController::saveFailed() {
  isUpdateFaceImage_ = false;
  isUpdateSummary_ = false;
  saveAfterRecord_ = false;
  checkingBeforeSave_ = false;
  if (editView_) {
    editView_->titleView()->showModifyButtonAnimation(true);
    editView_->titleView()->enableButtons(true, NREditProfileTitleView::kSaveTag);
    editView_->titleView()->enableButtons(true, NREditProfileTitleView::kCancelTag);
  }
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(localized("str_edit_profile_save_fail"), 1.0, false);
}

void NREditProfileController::updateUserInfoFailed(std::int32_t) { saveFailed(); }

void NREditProfileController::updateUserInfoSystemError(std::int32_t) { saveFailed(); }

void NREditProfileController::onCancel() {
  // 取消 lets the words go, those kept from an earlier end too.
  forgetKeptSummary();
  close();
}
