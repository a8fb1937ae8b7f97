#pragma once
// The picture picker. The photo library is the folder of pictures and videos
// of ImagePickerSource (regular files only, by name); the camera takes the
// configured camera file. A picked picture is decoded within pf::gfx's
// limits; a picked video is reported by path (a camera video as a fresh
// recording in the temporary folder). The picker reports to its delegate and
// never closes a popover that holds it; dismissSelf removes it from a modal
// presentation. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/ui/ImagePickerSource.h"
#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

namespace pf::gfx {
class Image;
}

namespace pf::ui {

class ImagePickerController;

struct ImagePickerInfo {
  std::string mediaType;                               // kMediaTypeImage or kMediaTypeMovie
  std::shared_ptr<const pf::gfx::Image> originalImage;  // pictures
  std::shared_ptr<const pf::gfx::Image> editedImage;    // pictures, when the picker allows editing
  std::optional<std::string> mediaURL;                  // videos: the file path
};

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                  const ImagePickerInfo& info) = 0;
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker) {}
};

enum class ImagePickerCameraDevice : int { Rear = 0, Front = 1 };

class ImagePickerController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  ImagePickerController();
  ~ImagePickerController() override;

  ImagePickerSourceType sourceType() const { return sourceType_; }
  void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool v) { allowsEditing_ = v; }
  const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
  void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
  bool showsCameraControls() const { return showsCameraControls_; }
  void setShowsCameraControls(bool v) { showsCameraControls_ = v; }
  int cameraFlashMode() const { return flashMode_; }
  void setCameraFlashMode(int mode) { flashMode_ = mode; }
  ImagePickerCameraDevice cameraDevice() const { return device_; }
  void setCameraDevice(ImagePickerCameraDevice d) { device_ = d; }
  double videoMaximumDuration() const { return maxDuration_; }
  void setVideoMaximumDuration(double s) { maxDuration_ = s; }
  int videoQuality() const { return quality_; }
  void setVideoQuality(int q) { quality_ = q; }
  std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> d) { delegate_ = std::move(d); }

  static bool isCameraDeviceAvailable(ImagePickerCameraDevice device);

  // The library's items of the picker's media types: regular files, by name.
  std::vector<std::string> libraryItems() const;
  // Picks the library's item; false (nothing reported) when it is missing or cannot be decoded.
  bool pickItemAtIndex(std::size_t index);
  // The camera takes its file; false when the camera is not a source or its file fails.
  bool takePicture();
  void cancel();
  // Leaves a modal presentation (a picker in a popover is closed by its owner).
  void dismissSelf(bool animated);
  bool isDismissed() const { return dismissed_; }

  // Saving to the saved-photos album: a PNG, or a copy of the video; the path, or none on failure.
  static std::optional<std::string> saveImageToSavedPhotosAlbum(const pf::gfx::Image& image);
  static std::optional<std::string> saveVideoToSavedPhotosAlbum(const std::string& path);

  void viewDidLoad() override;
  long numberOfRowsInSection(TableView& table, long section) override;
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(TableView& table, const IndexPath& indexPath) override;

 private:
  bool report(const std::string& path, bool fromCamera);

  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  bool allowsEditing_ = false;
  std::vector<std::string> mediaTypes_{kMediaTypeImage};
  bool showsCameraControls_ = true;
  int flashMode_ = 0;
  ImagePickerCameraDevice device_ = ImagePickerCameraDevice::Rear;
  double maxDuration_ = 600;
  int quality_ = 1;
  bool dismissed_ = false;
  std::weak_ptr<ImagePickerControllerDelegate> delegate_;
  std::shared_ptr<TableView> table_;
  std::vector<std::string> items_;
};

}  // namespace pf::ui
