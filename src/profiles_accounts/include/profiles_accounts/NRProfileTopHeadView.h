#pragma once
// The fixed head of the own profile page: face (tap: shown large), nickname,
// "@" id, a line with gender, age and province, the edit button and the
// camera button that replaces the face with a picture from the camera or the
// photo library, uploaded through the logic facade. While an upload runs the
// edit button is off and further face changes are ignored. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "compose/OverlayViewController.h"
#include "logic/NRUpdateUserInfoProtocol.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class NRCombineButton;
class NRDataAccount;

class NRProfileTopHeadView : public pf::ui::View,
                             public NRUpdateUserInfoDelegate,
                             public OverlayViewControllerDelegate,
                             public pf::ui::ActionSheetDelegate,
                             public pf::ui::PopoverControllerDelegate {
 public:
  static constexpr double kHeight = 119;

  static std::shared_ptr<NRProfileTopHeadView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRProfileTopHeadView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRProfileTopHeadView() override;

  void setAccount(const std::shared_ptr<NRDataAccount>& account);
  const std::shared_ptr<NRDataAccount>& accountInfo() const { return accountInfo_; }
  // Nil is ignored.
  void setFaceIcon(const std::shared_ptr<pf::gfx::Image>& image);
  // The third line for a record: gender, age and province.
  static std::string genderAgeText(const NRDataAccount& account);

  // ---- Buttons ----
  void onHeadButtonClicked();
  void onEdit();
  void onEditFace();
  bool isUpdating() const { return isUpdating_; }

  // ---- Picture picker ----
  void didTakePicture(const std::shared_ptr<const pf::gfx::Image>& picture, std::int32_t carmeraType) override;
  void didTakeVideo(const std::string&) override {}
  void didFinishWithCamera() override {}
  void clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) override;
  void willDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long index) override;
  bool popoverControllerShouldDismissPopover(pf::ui::PopoverController&) override { return true; }
  void popoverControllerDidDismissPopover(pf::ui::PopoverController&) override;

  // ---- Upload answers ----
  void updateUserInfoSucceed(const std::shared_ptr<NRDataAccount>& account) override;
  void updateUserInfoFailed(std::int32_t ret) override;
  void updateUserInfoSystemError(std::int32_t commonErrorType) override;

  const std::shared_ptr<pf::ui::Label>& nickLabel() const { return nickLabel_; }
  const std::shared_ptr<pf::ui::Label>& accountIdLabel() const { return accountIdLabel_; }
  const std::shared_ptr<pf::ui::Label>& genderAgeLabel() const { return genderAgeLabel_; }
  const std::shared_ptr<pf::ui::ImageView>& faceView() const { return faceView_; }
  const std::shared_ptr<pf::ui::Button>& faceButton() const { return faceButton_; }
  const std::shared_ptr<NRCombineButton>& editButton() const { return editButton_; }
  const std::shared_ptr<pf::ui::Button>& cameraButton() const { return cameraButton_; }
  const std::shared_ptr<pf::ui::ActionSheet>& actionSheet() const { return actionSheet_; }
  const std::shared_ptr<pf::ui::PopoverController>& imagePopover() const { return imagePopover_; }

 private:
  void buildUI();
  void openPicker(pf::ui::ImagePickerSourceType source);
  void updateFinished(bool success);

  std::shared_ptr<NRDataAccount> accountInfo_;
  std::shared_ptr<pf::ui::Label> nickLabel_;
  std::shared_ptr<pf::ui::Label> accountIdLabel_;
  std::shared_ptr<pf::ui::Label> genderAgeLabel_;
  std::shared_ptr<pf::ui::Button> faceButton_;
  std::shared_ptr<pf::ui::ImageView> faceView_;
  std::shared_ptr<NRCombineButton> editButton_;
  std::shared_ptr<pf::ui::Button> cameraButton_;
  bool isUpdating_ = false;
  std::shared_ptr<pf::ui::ActionSheet> actionSheet_;
  std::shared_ptr<pf::ui::PopoverController> imagePopover_;
};
