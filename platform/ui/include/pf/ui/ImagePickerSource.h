#pragma once
// Which picture sources a picture picker may open. The photo library and the
// saved-photos album are folders under the home folder and always there;
// whether a camera is a source is a setting (none by default: this machine
// has no camera), and what the camera takes is a configured picture or video
// file. Main thread only.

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
  // "<home>/Pictures/PhotoLibrary/" and "<home>/Pictures/SavedPhotos/", created when missing.
  static std::string photoLibraryFolder();
  static std::string savedPhotosFolder();
  // Whether a file name is a video by its extension (.mov, .mp4, .m4v).
  static bool isVideoPath(const std::string& path);
};

}  // namespace pf::ui
