#pragma once
// The picture picker. The photo library is the album folder of
// ImagePickerSource with the earlier folders still read (regular files with
// a picture's or, when asked for, a video's extension, by name); the camera
// takes the configured camera file. The library shows under a title as a
// grid of thumbnails with the file names, decoded off the main thread as
// their rows come into sight; a file that turns out not to be a picture
// leaves the grid. An empty library says so and names the folder pictures
// come from. A picked picture is decoded within pf::gfx's limits; a picked
// video is reported by path (a camera video as a fresh recording in the
// temporary folder). The picker reports to its delegate and never closes a
// popover that holds it; dismissSelf removes it from a modal presentation.
// Its size in a popover is kPopoverWidth x kPopoverHeight. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pf/ui/Control.h"
#include "pf/ui/ImagePickerSource.h"
#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

namespace pf::gfx {
class Image;
}

namespace pf::ui {

class ImagePickerController;
class ImagePickerThumbnails;
class ImageView;
class Label;

// One picture of the grid: its thumbnail (a grey square until decoded) and
// its file name; a tap picks it.
class ImagePickerTile : public Control {
 public:
  static std::shared_ptr<ImagePickerTile> create(const pf::gfx::Rect& frame);
  explicit ImagePickerTile(const pf::gfx::Rect& frame);  // use create()
  const std::shared_ptr<ImageView>& imageView() const { return image_; }
  const std::shared_ptr<Label>& captionLabel() const { return caption_; }
  // The path shown, empty when the tile is free.
  const std::string& path() const { return path_; }
  void show(const std::string& path, const std::shared_ptr<const pf::gfx::Image>& thumbnail);
  void layoutSubviews() override;

 private:
  std::shared_ptr<ImageView> image_;
  std::shared_ptr<Label> caption_;
  std::string path_;
};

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
  static constexpr double kPopoverWidth = 320;
  static constexpr double kPopoverHeight = 480;
  static constexpr double kTitleHeight = 44;
  static constexpr double kThumbnailSide = 96;
  static constexpr double kCaptionHeight = 18;
  static constexpr double kGap = 8;
  // Thumbnails kept for pictures scrolled out of sight.
  static constexpr std::size_t kThumbnailsKept = 240;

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

  // The library's items of the picker's media types: regular files of the
  // album folder and the earlier folders, by file name.
  std::vector<std::string> libraryItems() const;
  // The items the grid shows (loaded with the view): the library's, less the
  // files found not to be pictures; none for the camera.
  const std::vector<std::string>& shownItems() const { return items_; }
  // The title over the grid ("照片", or "相机" for the camera).
  const std::shared_ptr<Label>& titleLabel() const { return title_; }
  // The texts shown instead of the grid when the library is empty (hidden
  // otherwise): that it is empty, and which folder pictures come from.
  const std::shared_ptr<Label>& emptyLabel() const { return empty_; }
  const std::shared_ptr<Label>& emptyDetailLabel() const { return emptyDetail_; }
  // The tiles of the grid on screen, in item order.
  std::vector<std::shared_ptr<ImagePickerTile>> visibleTiles() const;
  // Whether thumbnails are still being decoded; waiting blocks until every
  // one asked for so far is shown (for callers that need them now).
  bool isLoadingThumbnails() const;
  void waitForThumbnails();
  // Picks the library's item; false (nothing reported) when it is missing or cannot be decoded.
  bool pickItemAtIndex(std::size_t index);
  // The camera takes its file; false when the camera is not a source or its file fails.
  bool takePicture();
  void cancel();
  // Leaves a modal presentation (a picker in a popover is closed by its owner).
  void dismissSelf(bool animated);
  bool isDismissed() const { return dismissed_; }

  // Saving to the saved-photos album: a PNG, or a copy of the video; the path, or none on failure,
  // when `error` (if given) receives the PhotoAlbumError (kPhotoAlbumErrorNoRoom on a full disk;
  // nothing is left behind); kPhotoAlbumOK on success.
  static std::optional<std::string> saveImageToSavedPhotosAlbum(const pf::gfx::Image& image, int* error = nullptr);
  static std::optional<std::string> saveVideoToSavedPhotosAlbum(const std::string& path, int* error = nullptr);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  long numberOfRowsInSection(TableView& table, long section) override;
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& indexPath) override;

 private:
  bool report(const std::string& path, bool fromCamera);
  int columnsForWidth(double width) const;
  bool rowNearSight(std::size_t row) const;
  void thumbnailArrived(const std::string& path, const std::shared_ptr<const pf::gfx::Image>& thumbnail);
  void tileTapped(Control& tile);
  void showEmptyState();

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
  std::shared_ptr<Label> title_;
  std::shared_ptr<Label> empty_;
  std::shared_ptr<Label> emptyDetail_;
  std::vector<std::string> items_;
  std::unordered_map<std::string, std::size_t> indexOf_;
  std::unique_ptr<ImagePickerThumbnails> thumbnails_;
  int columns_ = 3;
};

}  // namespace pf::ui
