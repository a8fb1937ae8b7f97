#pragma once
// The saved-photos album: a folder (a setting; by default "Pictures" under
// the home folder, which the picture picker offers as its photo library)
// into which pictures are written as PNG files with
// generated unique names, each written to a temporary file and renamed into
// place. The completion runs on the main thread on the next run-loop pass,
// with 0 or an error code.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pf::gfx {
class Image;
}

namespace pf::ui {

enum PhotoAlbumError : int {
  kPhotoAlbumOK = 0,
  kPhotoAlbumErrorNoImage = 1,
  kPhotoAlbumErrorEncode = 2,
  kPhotoAlbumErrorWrite = 3,  // the folder cannot be made or written
  kPhotoAlbumErrorNoRoom = 4,  // the disk is full (pf::core::isNoRoomError); nothing is left behind
};

class PhotoAlbum {
 public:
  using Completion = std::function<void(int error, const std::string& path)>;
  // The album folder; setting nothing returns to the default.
  static std::string folder();
  static void setFolder(std::optional<std::string> folder);
  // Writes the picture; `completion` hears the outcome and the file's path.
  static void saveImage(const std::shared_ptr<const pf::gfx::Image>& image, Completion completion);
  // The same, at once (for callers that need the outcome now).
  static int saveImageNow(const pf::gfx::Image& image, std::string* path = nullptr);
};

}  // namespace pf::ui
