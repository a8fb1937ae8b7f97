#pragma once
// The image file cache: one folder per image type under the caches folder,
// one file per URL and type named "<digest>.png" whatever the bytes are
// (JPEG, PNG or GIF, stored as received).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pf/core/Value.h"

namespace pf::gfx {
class Image;
}

namespace nr_images {

// The file of a URL and type, its folder made (with intermediate folders)
// on every call; nothing for a type outside 0 to 12.
std::optional<std::string> cacheFilePath(const std::string& cachesFolder, std::string_view url, int type);

// Whether the bytes begin with "GIF", compared without regard to case.
bool beginsWithGif(const pf::core::Bytes& data);

// The properties of the first picture of the data; empty when it does not decode.
pf::core::Dictionary imageMetaDataFromData(const pf::core::Bytes& data);

struct CachedImage {
  std::shared_ptr<pf::gfx::Image> image;  // a still picture, or nothing
  std::optional<std::string> gifPath;     // the file of a GIF (no picture then)
  pf::core::Dictionary metaData;          // type 8 only
};

// The pixels on the shorter side at which a picture of this type and
// requested size is shown: face icons (types 0 to 2) and thumbnails (type 4)
// are shown at their requested size; 0 for the rest (shown whole).
int shownSide(int type, int size);

// The picture reduced so that its shorter side is at most `side` pixels and
// its longer side at most kShownLongSideFactor times that (an animation's
// frames as well); the picture itself when it is within already or `side` is
// not positive.
inline constexpr int kShownLongSideFactor = 4;
std::shared_ptr<pf::gfx::Image> reducedToShownSide(std::shared_ptr<pf::gfx::Image> image, int side);

// The bytes decoded for a picture shown at `side` (0: whole, within the
// screen limits): a PNG or GIF comes out of the codec with its shorter side at
// `side` (averaged down as it is read, never held whole), a JPEG scaled down
// by eighths towards it; a picture longer than kShownLongSideFactor to one is
// then reduced along its length.
std::shared_ptr<pf::gfx::Image> decodeForShownSide(const pf::core::Bytes& data, int side);
// The same for a file (a GIF kept in the file cache and handed to the screen
// by its path).
std::shared_ptr<pf::gfx::Image> decodeFileForShownSide(const std::string& path, int side);

// The cached file of a request: nothing for type 0 at a size other than 50,
// for a type without folder, a missing file or bytes that do not decode.
// Face icons and thumbnails are decoded at the size they are shown.
CachedImage loadCachedImage(const std::string& cachesFolder, std::string_view url, int size, int type);

// Writes the bytes to the file of the URL and type (atomically); the path
// written, or nothing.
std::optional<std::string> saveImageData(const std::string& cachesFolder, const pf::core::Bytes& data,
                                         std::string_view url, int type);

// A clean-up of the image folders of `base` (the documents folder for the
// previous version's folders, the caches folder for ours): every cleaned
// folder is emptied and kept; then the previous version's draft folders are
// moved (Old) or the platform URL cache's database of the bundle is removed
// from `cachesFolder` (New); "Other" is emptied last. "Splash" is kept.
enum class CleanUpMode { Old, New };
void cleanUpImageFolders(const std::string& base, CleanUpMode mode, const std::string& cachesFolder);

}  // namespace nr_images
