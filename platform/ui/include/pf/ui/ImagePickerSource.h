#pragma once
// Which picture sources a picture picker may open. The photo library and the
// saved-photos album are one folder, the album of PhotoAlbum ("Pictures"
// under the home folder unless set otherwise): what is saved to the album is
// offered by the library. The folders an earlier version used
// ("<home>/Pictures/PhotoLibrary/" and "<home>/Pictures/SavedPhotos/") are
// still read where they exist, so that nothing kept there is lost. Whether
// a camera is a source is a setting (none by default: this machine has no
// camera), and what the camera takes is a configured picture or video file.
// Main thread only.

#include <optional>
#include <string>
#include <vector>

namespace pf::ui {

inline constexpr const char* kMediaTypeImage = "public.image";
inline constexpr const char* kMediaTypeMovie = "public.movie";

enum class ImagePickerSourceType : int { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

class ImagePickerSource {
 public:
  static bool isSourceTypeAvailable(ImagePickerSourceType type);
  // The camera setting; false until set.
  static void setCameraAvailable(bool available);
  static bool isCameraAvailable();
  // The file the camera "takes": a picture (PNG, JPEG, GIF) or a video (.mov, .mp4, .m4v).
  static void setCameraFile(std::optional<std::string> path);
  static std::optional<std::string> cameraFile();
  // The media types a source offers: the library both, the camera (when
  // available) the kind of its file.
  static std::vector<std::string> availableMediaTypesForSourceType(ImagePickerSourceType type);
  // The album folder with a trailing "/", created when missing; both names
  // give the same folder.
  static std::string photoLibraryFolder();
  static std::string savedPhotosFolder();
  // What a picker of the library says while the library is empty: a title
  // and what to do (the folder, and how pictures get there).
  static std::string emptyLibraryTitle();
  static std::string emptyLibraryHint(const std::string& folder);
  // The earlier folders that exist (with a trailing "/"), other than the
  // album folder itself; none is created.
  static std::vector<std::string> earlierLibraryFolders();
  // Whether a file name is a video by its extension (.mov, .mp4, .m4v).
  static bool isVideoPath(const std::string& path);
  // Whether a file name is a picture by its extension (.png, .jpg, .jpeg, .gif).
  static bool isPicturePath(const std::string& path);
};

}  // namespace pf::ui
