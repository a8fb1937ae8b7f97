#pragma once
// Which picture sources a picture picker may open. The photo library and the
// saved-photos album are folders and always there; whether a camera is a
// source is a setting (none by default: this machine has no camera). Main
// thread only.

namespace pf::ui {

enum class ImagePickerSourceType : int { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

class ImagePickerSource {
 public:
  static bool isSourceTypeAvailable(ImagePickerSourceType type);
  // The camera setting; false until set.
  static void setCameraAvailable(bool available);
  static bool isCameraAvailable();
};

}  // namespace pf::ui
