/*
 * Sets up the system picker for photos or video, acts as the picker's own delegate, and passes
 * what was picked to the overlay delegate. setupImagePicker runs first and decides through
 * needDirectDismiss_ whether a picked picture closes the picker. Pictures are cropped square when
 * editing is on. Camera videos are copied to a temporary file and saved to the album before being
 * handed on, while library videos go on by their own path.
 */
#include "compose/OverlayViewController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app_shell/NRTipsView.h"
#include "foundation/NRConfig.h"
#include "foundation/NSPathEx.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/ui/PhotoAlbum.h"
#include "settings_diagnostics/NRUpdatingLog.h"

namespace fs = std::filesystem;

namespace {

// An edited picture is the square the picker's crop frame shows: the middle
// of the picture on its shorter side, upright. Drawn into the square box of a
// face, the whole picture would be squeezed out of shape.
std::shared_ptr<const pf::gfx::Image> editSquare(const std::shared_ptr<const pf::gfx::Image>& picture) {
  if (!picture) return picture;
  const pf::gfx::Size size = picture->size();
  const double side = std::floor(std::min(size.width, size.height));
  // An upright square is returned as it is. A square with another orientation is still redrawn,
  // and a picture under one pixel has no square to draw.
  if (side < 1 || (size.width == size.height && picture->orientation() == pf::gfx::ImageOrientation::Up))
    return picture;
  auto context = pf::gfx::BitmapContext::create(static_cast<int>(side), static_cast<int>(side));
  if (!context) return picture;
  // The whole picture is drawn at an offset and the canvas clips the rest: for 4000 x 3000 the
  // side is 3000 and x is -500, which drops 500 from the left and right.
  context->drawImage(*picture, pf::gfx::Rect(std::round((side - size.width) / 2), std::round((side - size.height) / 2),
                                             size.width, size.height));
  return context->snapshot();
}

}  // namespace

OverlayViewController::OverlayViewController() = default;
OverlayViewController::~OverlayViewController() = default;

std::string OverlayViewController::tempVideoCopyPath() { return NSPathEx::tempVideoPath() + "temp.mov"; }

void OverlayViewController::setupImagePicker(pf::ui::ImagePickerSourceType sourceType, bool takeVideo) {
  needDirectDismiss_ = false;
  setSourceType(sourceType);
  setDelegate(std::dynamic_pointer_cast<pf::ui::ImagePickerControllerDelegate>(shared_from_this()));
  if (sourceType == pf::ui::ImagePickerSourceType::Camera) {
    setShowsCameraControls(true);
    setCameraFlashMode(0);
    if (takeVideo) {
      setCameraDevice(pf::ui::ImagePickerCameraDevice::Rear);
      setVideoMaximumDuration(kVideoMaximumDuration);
      setVideoQuality(1);
      setMediaTypes(pf::ui::ImagePickerSource::availableMediaTypesForSourceType(pf::ui::ImagePickerSourceType::Camera));
    } else if (isCameraDeviceAvailable(pf::ui::ImagePickerCameraDevice::Front)) {
      setCameraDevice(pf::ui::ImagePickerCameraDevice::Front);
    }
  } else {
    if (takeVideo)
      setMediaTypes(pf::ui::ImagePickerSource::availableMediaTypesForSourceType(pf::ui::ImagePickerSourceType::PhotoLibrary));
    // allowsEditing is read at this moment, so it has to be set before this call to take effect.
    needDirectDismiss_ = allowsEditing();
  }
}

void OverlayViewController::imagePickerControllerDidCancel(pf::ui::ImagePickerController&) {
  // Cancelling only informs the delegate; the picker is not dismissed here.
  if (auto d = overlayDelegate()) d->didFinishWithCamera();
}

void OverlayViewController::imagePickerControllerDidFinishPickingMediaWithInfo(pf::ui::ImagePickerController& picker,
                                                                               const pf::ui::ImagePickerInfo& info) {
  const bool fromCamera = picker.sourceType() == pf::ui::ImagePickerSourceType::Camera;
  if (info.mediaType != pf::ui::kMediaTypeMovie) {
    // With editing on, the original stands in when there is no edited image. With editing off it
    // passes through uncropped.
    auto picture = picker.allowsEditing() ? editSquare(info.editedImage ? info.editedImage : info.originalImage)
                                          : info.originalImage;
    if (needDirectDismiss_) dismissSelf(true);
    // The second argument tells the source: 0 for the camera, 1 for anything else.
    if (auto d = overlayDelegate()) d->didTakePicture(picture, fromCamera ? 0 : 1);
    return;
  }
  const std::string recorded = info.mediaURL.value_or("");
  if (fromCamera) {
    const std::string copy = tempVideoCopyPath();
    std::error_code ec;
    // The path is the same for every recording, so the previous copy is cleared first. The error
    // code keeps a missing file from throwing.
    fs::remove(copy, ec);
    // A failed copy leaves nothing behind.
    const bool copied = pf::core::copyFileAtomically(recorded, copy) == 0;
    // The recording also goes to the album; a copy that fails (a full disk
    // says so) is told at once, and the video still goes to the editor.
    int albumError = pf::ui::kPhotoAlbumOK;
    if (!pf::ui::ImagePickerController::saveVideoToSavedPhotosAlbum(recorded, &albumError)) {
      auto tips = NRTipsView::shareInstance();
      tips->hide();
      tips->showFailedTips(pf::core::Bundle::mainBundle()->localizedStringForKey(NRConfig::notKeptKeyWithNoRoom(
                               "str_video_album_not_saved", albumError == pf::ui::kPhotoAlbumErrorNoRoom)),
                           2.0, false);
    }
    writeUpdatingLogText("1");
    // If the temporary copy failed, the delegate gets the path of the original recording instead.
    if (auto d = overlayDelegate()) d->didTakeVideo(copied ? copy : recorded);
  } else {
    if (auto d = overlayDelegate()) d->didTakeVideo(recorded);
  }
  // Videos close the picker whatever needDirectDismiss_ says, and only after the delegate has been
  // told.
  dismissSelf(true);
}
