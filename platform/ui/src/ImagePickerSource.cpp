/*
 * Answers what a picture picker can offer for each source type and which folders its pictures come
 * from. The camera answers rest on two process-wide values, a flag and an optional file path,
 * which setters replace and later queries read without a lock. File kinds are judged by extension
 * alone, without opening the file. The library folder is created when asked for, and saved photos
 * share it.
 */
#include "pf/ui/ImagePickerSource.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "pf/core/Paths.h"
#include "pf/ui/PhotoAlbum.h"

namespace pf::ui {

namespace {
bool gCamera = false;
std::optional<std::string> gCameraFile;

// Lower-cased so that "A.JPG" and "a.jpg" both give ".jpg". The unsigned char parameter matters:
// std::tolower is undefined for negative values, which bytes of a UTF-8 name can be.
std::string pickerLowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

std::string pickerFolderWithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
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
  const std::string ext = pickerLowerExtension(path);
  return ext == ".mov" || ext == ".mp4" || ext == ".m4v";
}

bool ImagePickerSource::isPicturePath(const std::string& path) {
  const std::string ext = pickerLowerExtension(path);
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

std::vector<std::string> ImagePickerSource::availableMediaTypesForSourceType(ImagePickerSourceType type) {
  if (type != ImagePickerSourceType::Camera) return {kMediaTypeImage, kMediaTypeMovie};
  if (!gCamera) return {};
  // A camera offers movies only while its file has a video extension; with no file, or a picture,
  // it offers images alone.
  if (gCameraFile && isVideoPath(*gCameraFile)) return {kMediaTypeImage, kMediaTypeMovie};
  return {kMediaTypeImage};
}

std::string ImagePickerSource::photoLibraryFolder() {
  const std::string album = PhotoAlbum::folder();
  std::error_code ec;
  // The error_code form keeps a failed creation from throwing; the path is returned either way.
  std::filesystem::create_directories(album, ec);
  return pickerFolderWithSlash(album);
}

std::string ImagePickerSource::savedPhotosFolder() { return photoLibraryFolder(); }

std::string ImagePickerSource::emptyLibraryTitle() { return "相册里还没有照片"; }

std::string ImagePickerSource::emptyLibraryHint(const std::string& folder) {
  return "照片来自这个文件夹：\n" + folder +
         "\n\n把图片（PNG、JPEG、GIF）放进这个文件夹，或在看大图时点“保存”，图片就会出现在这里。";
}

std::vector<std::string> ImagePickerSource::earlierLibraryFolders() {
  const std::filesystem::path pictures = std::filesystem::path(pf::core::Paths::home()) / "Pictures";
  const std::string album = PhotoAlbum::folder();
  std::vector<std::string> out;
  for (const char* name : {"PhotoLibrary", "SavedPhotos"}) {
    const std::filesystem::path folder = pictures / name;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) continue;
    // Compares the folders themselves and not their spelling, so a link to the current album is
    // skipped. If the comparison fails, the folder is still listed.
    if (std::filesystem::equivalent(folder, album, ec) && !ec) continue;
    out.push_back(pickerFolderWithSlash(folder.string()));
  }
  return out;
}

}  // namespace pf::ui
