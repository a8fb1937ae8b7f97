#pragma once
// The profile editor over the root screen: face and self-introduction of the
// current account. The fields are filled from the service's record, asked for
// when the editor opens (the record handed over may be older than one saved
// in another client of the account); until it is answered nothing can be
// typed, and 保存 waits for it (asking again after a failed ask). Saving sends only what changed: the cleaned
// self-introduction when it differs from the record read (after reading the record again: one that moved on since
// brings a question, keep mine or take the newer), then, when a new face was chosen, uploads it and sets it as the
// face, both through the logic facade; nothing changed closes without a request; success closes the editor, a failure keeps it open with its
// content (and the new face marked for the next save). Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "compose/OverlayViewController.h"
#include "logic/NRAccountManagerProtocol.h"
#include "logic/NRUpdateUserInfoProtocol.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/ViewController.h"
#include "profiles_accounts/NREditProfileWrapView.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
class NRDataAccount;

class NREditProfileController : public pf::ui::ViewController,
                                public NREditProfileWrapViewProtocol,
                                public NRUpdateUserInfoDelegate,
                                public NRAccountManagerReportDeleage,
                                public OverlayViewControllerDelegate,
                                public pf::ui::ActionSheetDelegate,
                                public pf::ui::AlertViewDelegate,
                                public pf::ui::PopoverControllerDelegate {
 public:
  static constexpr const char* kProfileDidChange = "kNotificationPersonalProfileDidChange";

  // Opens the editor on the root screen.
  static std::shared_ptr<NREditProfileController> shareShowEditProfileController(
      const std::shared_ptr<NRDataAccount>& account, const std::shared_ptr<const pf::gfx::Image>& headImage);
  static std::shared_ptr<NREditProfileController> initWithAccount(const std::shared_ptr<NRDataAccount>& account);
  NREditProfileController();  // use initWithAccount
  ~NREditProfileController() override;

  // Blanks after a blank and line ends after a line feed are dropped.
  static std::string cleanSummary(const std::string& text);

  void show();
  void close();
  void setLocationImage(const std::shared_ptr<const pf::gfx::Image>& image) { locationImage_ = image; }
  const std::shared_ptr<const pf::gfx::Image>& locationImage() const { return locationImage_; }
  const std::shared_ptr<NREditProfileWrapView>& editView() const { return editView_; }
  bool faceImageChanged() const { return faceImageChanged_; }
  bool isSaving() const {
    return isUpdateFaceImage_ || isUpdateSummary_ || saveAfterRecord_ || checkingBeforeSave_ || newerAlert_;
  }
  // The question shown when the service's introduction changed since the
  // editor read it and a changed one is to be saved (用新的 0, 保留我的 1).
  const std::shared_ptr<pf::ui::AlertView>& newerAlert() const { return newerAlert_; }
  // The program's end: the introduction typed and not saved is kept for the
  // account and put back into the box when the editor opens next.
  void keepAtProgramEnd();
  bool isUpdateFaceImage() const { return isUpdateFaceImage_; }
  // The service's record has been answered: the fields show it.
  bool isRecordLoaded() const { return recordLoaded_; }
  const std::shared_ptr<pf::ui::PopoverController>& imagePopover() const { return imagePopover_; }
  const std::shared_ptr<pf::ui::ActionSheet>& actionSheet() const { return actionSheet_; }

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
  void willRotateToInterfaceOrientation(int orientation, double duration) override;
  void didRotateFromInterfaceOrientation(int fromOrientation) override;

  // ---- Panel ----
  void onHeadClicked() override;
  void onSave() override;
  void onCancel() override;

  // ---- Picture picker ----
  void didTakePicture(const std::shared_ptr<const pf::gfx::Image>& picture, std::int32_t carmeraType) override;
  void didTakeVideo(const std::string&) override {}
  void didFinishWithCamera() override;
  void clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) override;
  void didDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long index) override;
  using pf::ui::AlertViewDelegate::didDismissWithButtonIndex;
  void clickedButtonAtIndex(pf::ui::AlertView& alert, long index) override;
  bool popoverControllerShouldDismissPopover(pf::ui::PopoverController&) override { return true; }
  void popoverControllerDidDismissPopover(pf::ui::PopoverController&) override;

  // ---- Answers ----
  void updateUserInfoSucceed(const std::shared_ptr<NRDataAccount>& account) override;
  void updateUserInfoFailed(std::int32_t ret) override;
  void updateUserInfoSystemError(std::int32_t commonErrorType) override;
  void accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account,
                                   const std::string& accountId) override;
  void accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& accountId,
                                         std::int32_t errCode) override;

 private:
  void requestRecord();
  // The fields as far as the record allows: text and save only once the
  // service's record is in.
  void showRecordState();
  void openPicker(pf::ui::ImagePickerSourceType source);
  void requestFaceIcon(const std::string& url);
  void faceIconLoadFinish(const pf::core::Notification& n);
  void updateUserSummary(const std::string& text);
  // 保存 with the record in: what changed goes out (see the .cpp).
  void saveChanges();
  // The service's record read again before a changed introduction goes out:
  // written when it still holds what the editor read, else the question.
  void writeOverOrAsk(const std::shared_ptr<NRDataAccount>& current);
  void observeProgramEnd();
  // The account's record as the service has it names a face other than the
  // one kept for the account (saved in another program): kept, and spread
  // as a face saved here is.
  static void takeNewerOwnFace(const std::shared_ptr<NRDataAccount>& account);
  static std::optional<std::string> keptSummary();
  // The introduction the kept words were edited from; none for words kept
  // without it.
  static std::optional<std::string> keptSummaryBase();
  static void forgetKeptSummary();
  void updateUserAvatar(const std::shared_ptr<const pf::gfx::Image>& image);
  // The success tip; with `faceNotKept` (the errno of a settings write that
  // did not keep the new face) a tip that says so in its place.
  void saveSucceeded(int faceNotKept = 0);
  void saveFailed();
  static pf::gfx::Rect panelFrame(int orientation);

  std::shared_ptr<NRDataAccount> dataAccount_;
  std::optional<std::string> summaryContent_;
  // The introduction as the service's record held it when the editor read it.
  std::optional<std::string> summaryRead_;
  // A changed introduction waits for the record read again.
  bool checkingBeforeSave_ = false;
  // Between show() and close().
  bool shown_ = false;
  std::shared_ptr<NRDataAccount> newerRecord_;
  std::shared_ptr<pf::ui::AlertView> newerAlert_;
  std::shared_ptr<const pf::gfx::Image> locationImage_;
  std::shared_ptr<NREditProfileWrapView> editView_;
  std::shared_ptr<pf::ui::View> bgView_;
  std::shared_ptr<pf::ui::ActionSheet> actionSheet_;
  std::shared_ptr<pf::ui::PopoverController> imagePopover_;
  std::optional<std::string> faceIconRequestContext_;
  bool faceImageChanged_ = false;
  bool isUpdateFaceImage_ = false;
  bool isUpdateSummary_ = false;
  // The id the record is asked under (the handed-over record's).
  std::optional<std::string> recordId_;
  bool recordLoaded_ = false;
  // 保存 tapped before the record came: saving waits for it.
  bool saveAfterRecord_ = false;
};
