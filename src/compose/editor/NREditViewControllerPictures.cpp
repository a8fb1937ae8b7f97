// The editor's pictures: the camera and album pickers, the preview and the
// attached picture.

#include "ComposeSupport.h"
#include "app_shell/NRTipsView.h"
#include "compose/NREditViewController.h"
#include "compose/NRPreviewView.h"
#include "foundation/NRConfig.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Button.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/PhotoAlbum.h"
#include "pf/ui/Touch.h"

using pf::gfx::Rect;

// Type 9 gets a smaller preview than the other types. The portrait frames are centred on a width
// of 768: 65 + 638 / 2 and 167.5 + 433 / 2 both give 384.
Rect NREditViewController::previewFrame(std::int32_t editType, int o) {
  const bool landscape = o == 3 || o == 4;
  if (editType == 9) return landscape ? Rect(295.5, 84, 433, 447) : Rect(167.5, 207, 433, 601.5);
  return landscape ? Rect(194, 10, 638, 713) : Rect(65, 134, 638, 713);
}

void NREditViewController::openImagePicker(bool camera) {
  // A source this machine does not offer opens nothing.
  const auto source = camera ? pf::ui::ImagePickerSourceType::Camera : pf::ui::ImagePickerSourceType::PhotoLibrary;
  if (!pf::ui::ImagePickerSource::isSourceTypeAvailable(source)) return;
  // Runs before the picker appears, so that giveKeyboardBackAfterChooser later knows which
  // keyboard was up. The earlier popover is then dismissed without animation before popover_ is
  // given the new one.
  takeKeyboardForChooser();
  dismissPopover(false);
  auto picker = std::make_shared<pf::ui::ImagePickerController>();
  picker->setSourceType(source);
  picker->setDelegate(std::static_pointer_cast<pf::ui::ImagePickerControllerDelegate>(self()));
  popover_ = std::make_shared<pf::ui::PopoverController>(picker);
  popover_->setDelegate(std::static_pointer_cast<pf::ui::PopoverControllerDelegate>(self()));
  auto bar = editView_->toolBarView();
  auto anchor = camera ? bar->cameraButton() : bar->picButton();
  // The button and the arrow direction are kept so that relayoutPoppver can present the popover
  // again after a rotation or a keyboard change.
  popoverAnchor_ = anchor;
  popoverArrow_ = pf::ui::kPopoverArrowDirectionRight;
  auto holder = anchor->superview();
  popover_->presentPopoverFromRect(anchor->frame(), holder ? holder : anchor, pf::ui::kPopoverArrowDirectionRight, true);
}

// The edited picture is preferred to the original. With neither, the method returns before the
// popover is dismissed, so the user can pick again. The picture is not attached here: it goes to
// the preview, and previewButtonOkClicked attaches it.
void NREditViewController::imagePickerControllerDidFinishPickingMediaWithInfo(pf::ui::ImagePickerController& picker,
                                                                             const pf::ui::ImagePickerInfo& info) {
  auto picture = info.editedImage ? info.editedImage : info.originalImage;
  if (!picture) return;  // the editor attaches pictures only
  // A camera picture also goes to the album; a save that fails (a full disk
  // says so) is told at once, and the picture can still be attached.
  if (picker.sourceType() == pf::ui::ImagePickerSourceType::Camera) {
    int error = pf::ui::kPhotoAlbumOK;
    if (!pf::ui::ImagePickerController::saveImageToSavedPhotosAlbum(*picture, &error)) {
      auto tips = NRTipsView::shareInstance();
      tips->hide();
      tips->showFailedTips(compose::localized(NRConfig::notKeptKeyWithNoRoom(
                               "largerImg_SaveImageFail", error == pf::ui::kPhotoAlbumErrorNoRoom)),
                           2.0, false);
    }
  }
  dismissPopover(true);
  showPreview(picture);
}

void NREditViewController::imagePickerControllerDidCancel(pf::ui::ImagePickerController&) { dismissPopover(true); }

// The order of the views matters. bgView_ is raised above the panel first and the preview is added
// after it, so the background covers the editor and the preview lies on top. An earlier preview is
// taken away first, so there is one at a time.
void NREditViewController::showPreview(const std::shared_ptr<const pf::gfx::Image>& picture) {
  if (preview_) preview_->removeFromSuperview();
  preview_.reset();
  view()->bringSubviewToFront(bgView_);
  preview_ = NRPreviewView::initWithFrame(previewFrame(type_, orientation()), type_);
  preview_->setDelegate(std::static_pointer_cast<NRPreviewViewDelegate>(self()));
  preview_->addImage(picture);
  view()->addSubview(preview_);
}

// Undoes showPreview: sending bgView_ to the back uncovers the panel again. It can be called with
// no preview up.
void NREditViewController::removePreview() {
  if (preview_) preview_->removeFromSuperview();
  preview_.reset();
  view()->sendSubviewToBack(bgView_);
}

void NREditViewController::previewButtonOkClicked() {
  if (!preview_) return;
  // The picture is taken out, and held by its own pointer, before removePreview drops the view
  // that supplied it.
  std::shared_ptr<const pf::gfx::Image> picture = preview_->getImage();
  removePreview();
  picImage_ = picture;
  if (picture) editView_->addPicView(picture);
  if (!editView_->isKeyboardAvailable()) editView_->showKeyboard();
  // An attached picture counts as a change for most types, so the drafts button is decided again.
  updateDraftButtonDisplayStatus();
}

void NREditViewController::previewButtonCancelClicked() {
  picImage_.reset();
  removePreview();
  if (!editView_->isKeyboardAvailable()) editView_->showKeyboard();
}

// While a type 9 preview is up, lifting the finger outside the panel counts as pressing OK. The
// point is converted to the panel's own coordinates so that it can be tested against its bounds.
// Only the first touch is looked at, and touches that don't confirm go on to the base class.
void NREditViewController::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  if (type_ == 9 && preview_ && !touches.empty()) {
    const auto p = touches.front()->locationInView(editView_.get());
    if (!editView_->bounds().contains(p)) {
      previewButtonOkClicked();
      return;
    }
  }
  pf::ui::ViewController::touchesEnded(touches, event);
}
