#include "pf/ui/ImagePickerSource.h"

namespace pf::ui {

namespace {
bool gCamera = false;
}

bool ImagePickerSource::isSourceTypeAvailable(ImagePickerSourceType type) {
  switch (type) {
    case ImagePickerSourceType::PhotoLibrary:
    case ImagePickerSourceType::SavedPhotosAlbum:
      return true;
    case ImagePickerSourceType::Camera:
      return gCamera;
  }
  return false;
}

void ImagePickerSource::setCameraAvailable(bool available) { gCamera = available; }
bool ImagePickerSource::isCameraAvailable() { return gCamera; }

}  // namespace pf::ui
