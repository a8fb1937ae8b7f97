#include "pf/ui/ImagePickerController.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "pf/core/AtomicFile.h"
#include "pf/core/Identifiers.h"
#include "pf/core/Paths.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Label.h"
#include "pf/ui/TableViewCell.h"

namespace fs = std::filesystem;

namespace pf::ui {

namespace {
bool wants(const std::vector<std::string>& types, const char* type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}
}  // namespace

ImagePickerController::ImagePickerController() = default;

ImagePickerController::~ImagePickerController() {
  if (table_) {
    table_->setDataSource({});
    table_->setDelegate({});
  }
}

bool ImagePickerController::isCameraDeviceAvailable(ImagePickerCameraDevice) {
  return ImagePickerSource::isCameraAvailable();
}

std::vector<std::string> ImagePickerController::libraryItems() const {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(ImagePickerSource::photoLibraryFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    // Regular files only: no links, folders or devices.
    if (it->symlink_status(ec).type() != fs::file_type::regular) continue;
    const std::string path = it->path().string();
    const bool video = ImagePickerSource::isVideoPath(path);
    if (video ? !wants(mediaTypes_, kMediaTypeMovie) : !wants(mediaTypes_, kMediaTypeImage)) continue;
    out.push_back(path);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool ImagePickerController::report(const std::string& path, bool fromCamera) {
  auto delegate = delegate_.lock();
  ImagePickerInfo info;
  if (ImagePickerSource::isVideoPath(path)) {
    if (!wants(mediaTypes_, kMediaTypeMovie)) return false;
    info.mediaType = kMediaTypeMovie;
    if (fromCamera) {
      // A recording is a new file in the temporary folder.
      const fs::path recording = fs::path(pf::core::Paths::tmp()) / ("capture-" + pf::core::makeUuidString() + fs::path(path).extension().string());
      std::error_code ec;
      fs::copy_file(path, recording, fs::copy_options::overwrite_existing, ec);
      if (ec) return false;
      info.mediaURL = recording.string();
    } else {
      info.mediaURL = path;
    }
  } else {
    if (!wants(mediaTypes_, kMediaTypeImage)) return false;
    auto picture = pf::gfx::decodeImageFile(path, pf::gfx::localPictureLimits());
    if (!picture) return false;
    info.mediaType = kMediaTypeImage;
    info.originalImage = picture;
    if (allowsEditing_) info.editedImage = picture;
  }
  if (delegate) delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
  return true;
}

bool ImagePickerController::pickItemAtIndex(std::size_t index) {
  const auto items = libraryItems();
  if (index >= items.size()) return false;
  return report(items[index], false);
}

bool ImagePickerController::takePicture() {
  if (sourceType_ != ImagePickerSourceType::Camera || !ImagePickerSource::isCameraAvailable()) return false;
  const auto file = ImagePickerSource::cameraFile();
  std::error_code ec;
  if (!file || fs::symlink_status(*file, ec).type() != fs::file_type::regular) return false;
  return report(*file, true);
}

void ImagePickerController::cancel() {
  if (auto delegate = delegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
}

void ImagePickerController::dismissSelf(bool animated) {
  dismissed_ = true;
  if (presentingViewController()) dismissViewControllerAnimated(animated);
}

std::optional<std::string> ImagePickerController::saveImageToSavedPhotosAlbum(const pf::gfx::Image& image) {
  auto png = pf::gfx::encodePNG(image);
  if (!png) return std::nullopt;
  const std::string path = ImagePickerSource::savedPhotosFolder() + "IMG_" + pf::core::makeUuidString() + ".png";
  if (pf::core::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size())) != 0)
    return std::nullopt;
  return path;
}

std::optional<std::string> ImagePickerController::saveVideoToSavedPhotosAlbum(const std::string& path) {
  const std::string target = ImagePickerSource::savedPhotosFolder() + "VID_" + pf::core::makeUuidString() +
                             fs::path(path).extension().string();
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() != fs::file_type::regular) return std::nullopt;
  if (!fs::copy_file(path, target, fs::copy_options::overwrite_existing, ec) || ec) {
    fs::remove(target, ec);
    return std::nullopt;
  }
  return target;
}

void ImagePickerController::viewDidLoad() {
  view()->setBackgroundColor(pf::gfx::Color::white());
  items_ = sourceType_ == ImagePickerSourceType::Camera ? std::vector<std::string>{} : libraryItems();
  table_ = std::make_shared<TableView>(view()->bounds(), TableViewStyle::Plain);
  table_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  auto self = std::static_pointer_cast<ImagePickerController>(shared_from_this());
  table_->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
  table_->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
  view()->addSubview(table_);
}

long ImagePickerController::numberOfRowsInSection(TableView&, long) { return long(items_.size()); }

std::shared_ptr<TableViewCell> ImagePickerController::cellForRowAtIndexPath(TableView& table, const IndexPath& ip) {
  auto cell = table.dequeueReusableCellWithIdentifier("ImagePickerItem");
  if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "ImagePickerItem");
  cell->textLabel()->setText(fs::path(items_.at(std::size_t(ip.row))).filename().string());
  return cell;
}

void ImagePickerController::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (std::size_t(ip.row) < items_.size()) report(items_[std::size_t(ip.row)], false);
}

}  // namespace pf::ui
