#include "pf/ui/ImagePickerSource.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "pf/core/Paths.h"

namespace pf::ui {

namespace {
bool gCamera = false;
std::optional<std::string> gCameraFile;

std::string folder(const char* name) {
  std::filesystem::path p = std::filesystem::path(pf::core::Paths::home()) / "Pictures" / name;
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  return p.string() + "/";
}
}  // namespace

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
void ImagePickerSource::setCameraFile(std::optional<std::string> path) { gCameraFile = std::move(path); }
std::optional<std::string> ImagePickerSource::cameraFile() { return gCameraFile; }

bool ImagePickerSource::isVideoPath(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".mov" || ext == ".mp4" || ext == ".m4v";
}

std::vector<std::string> ImagePickerSource::availableMediaTypesForSourceType(ImagePickerSourceType type) {
  if (type != ImagePickerSourceType::Camera) return {kMediaTypeImage, kMediaTypeMovie};
  if (!gCamera) return {};
  if (gCameraFile && isVideoPath(*gCameraFile)) return {kMediaTypeImage, kMediaTypeMovie};
  return {kMediaTypeImage};
}

std::string ImagePickerSource::photoLibraryFolder() { return folder("PhotoLibrary"); }
std::string ImagePickerSource::savedPhotosFolder() { return folder("SavedPhotos"); }

}  // namespace pf::ui
