/*
 * Finds, reads, writes and clears cached image files, and decodes pictures no larger than they are
 * shown. Loading and saving both go through cacheFilePath, so one URL and type lead to the same
 * file. loadCachedImage hands a GIF back as a path and decodes other bytes at the side shownSide
 * picks. For a positive side the codec first gets limits, and reducedToShownSide then finishes the
 * reduction.
 */
#include "images/ImageCacheFiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "foundation/NSPathEx.h"
#include "images/ImageTypes.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace fs = std::filesystem;

namespace nr_images {

std::optional<std::string> cacheFilePath(const std::string& cachesFolder, std::string_view url, int type) {
  const ImageTypeInfo* info = imageTypeInfo(type);
  if (!info) return std::nullopt;
  const fs::path folder = fs::path(cachesFolder) / info->folder;
  std::error_code ec;
  // A failure is not reported here; it shows later, when the file cannot be read or written.
  fs::create_directories(folder, ec);
  return (folder / (urlDigest(url) + ".png")).string();
}

bool beginsWithGif(const pf::core::Bytes& data) {
  if (data.size() < 3) return false;
  return std::toupper(data[0]) == 'G' && std::toupper(data[1]) == 'I' && std::toupper(data[2]) == 'F';
}

pf::core::Dictionary imageMetaDataFromData(const pf::core::Bytes& data) {
  auto image = pf::gfx::decodeImage(data);
  return image ? image->metadata() : pf::core::Dictionary{};
}

int shownSide(int type, int size) {
  switch (type) {
    case kFaceIconSmall:
    case kFaceIconMedium:
    case kFaceIconLarge:
    case kThumbnail:
      return size > 0 ? size : 0;
    default:
      return 0;
  }
}

namespace {

// One picture drawn into a bitmap of the given pixel size.
std::shared_ptr<pf::gfx::Image> redrawn(const pf::gfx::Image& image, int width, int height) {
  auto context = pf::gfx::BitmapContext::create(width, height);
  if (!context) return nullptr;
  context->drawImage(image, pf::gfx::Rect(0, 0, width, height));
  return context->snapshot();
}

}  // namespace

std::shared_ptr<pf::gfx::Image> reducedToShownSide(std::shared_ptr<pf::gfx::Image> image, int side) {
  if (!image || side <= 0) return image;
  const pf::gfx::Size shown = image->size();  // as displayed, orientation applied
  const double shorter = std::min(shown.width, shown.height), longer = std::max(shown.width, shown.height);
  // Written as a negated comparison so that NaN is caught along with zero and negative sides,
  // before the divisions below.
  if (!(shorter > 0)) return image;
  // The 1.0 prevents enlarging. At side 150, 400x300 gives min(1, 0.5, 1.5) = 0.5, so 200x150. At
  // side 100, 4000x200 gives min(1, 0.5, 0.1) = 0.1, so 400x20: the long side decides.
  const double scale = std::min({1.0, side / shorter, double(side) * kShownLongSideFactor / longer});
  if (scale >= 1.0) return image;
  // A very thin picture could round to nothing: 10000x5 at side 100 has scale 0.04 and height 0.2,
  // which is raised to 1.
  const int width = std::max(1, static_cast<int>(std::lround(shown.width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(shown.height * scale)));
  auto reduced = redrawn(*image, width, height);
  if (!reduced) return nullptr;
  if (!image->frames().empty()) {
    std::vector<pf::gfx::ImageFrame> frames;
    frames.reserve(image->frames().size());
    for (const auto& frame : image->frames()) {
      // The first frame is the picture itself: its pixels are not drawn twice.
      std::shared_ptr<const pf::gfx::Image> picture =
          frame.image && &frame.image->pixels() == &image->pixels() ? reduced
          : frame.image                                             ? redrawn(*frame.image, width, height)
                                                                    : nullptr;
      // One frame that is missing or cannot be drawn fails the whole picture, so an animation is
      // not returned with frames left out.
      if (!picture) return nullptr;
      frames.push_back({std::move(picture), frame.delay});
    }
    reduced = reduced->withFrames(std::move(frames));
  }
  // The reduced picture was drawn into a new bitmap, so the original's metadata has to be attached
  // again.
  return reduced->withMetadata(image->metadata());
}

std::shared_ptr<pf::gfx::Image> decodeForShownSide(const pf::core::Bytes& data, int side) {
  if (side <= 0) return pf::gfx::decodeImage(data);
  // A failed decode needs no test here, as reducedToShownSide returns a null picture unchanged.
  return reducedToShownSide(pf::gfx::decodeImage(data, pf::gfx::shownSideLimits(side)), side);
}

std::shared_ptr<pf::gfx::Image> decodeFileForShownSide(const std::string& path, int side) {
  if (side <= 0) return pf::gfx::decodeImageFile(path);
  return reducedToShownSide(pf::gfx::decodeImageFile(path, pf::gfx::shownSideLimits(side)), side);
}

CachedImage loadCachedImage(const std::string& cachesFolder, std::string_view url, int size, int type) {
  CachedImage result;
  // 50 is also the memorySize of the FaceIcon row in ImageTypes.cpp; change the two together.
  if (type == kFaceIconSmall && size != 50) return result;
  const auto path = cacheFilePath(cachesFolder, url, type);
  if (!path) return result;
  const auto text = pf::core::readWholeFile(*path);
  if (!text) return result;
  const pf::core::Bytes data(text->begin(), text->end());
  if (beginsWithGif(data)) {
    result.gifPath = *path;
  } else if (!data.empty()) {
    result.image = decodeForShownSide(data, shownSide(type, size));
  }
  // Standing outside the branches above, this runs for a GIF too, and it decodes the original
  // bytes a second time.
  if (type == kRawImage) result.metaData = imageMetaDataFromData(data);
  return result;
}

std::optional<std::string> saveImageData(const std::string& cachesFolder, const pf::core::Bytes& data,
                                         std::string_view url, int type) {
  const auto path = cacheFilePath(cachesFolder, url, type);
  if (!path) return std::nullopt;
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  // Zero means the write succeeded.
  if (pf::core::writeFileAtomically(*path, bytes) != 0) return std::nullopt;
  return path;
}

namespace {

// Removes everything inside `folder`, keeping the folder itself.
void emptyFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  // An error while listing ends the walk, whereas each removal has its own error code, so an entry
  // that cannot be removed does not stop the rest.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code removeError;
    fs::remove_all(it->path(), removeError);
  }
}

}  // namespace

void cleanUpImageFolders(const std::string& base, CleanUpMode mode, const std::string& cachesFolder) {
  for (const char* folder : kFoldersCleaned) emptyFolder(fs::path(base) / folder);
  if (mode == CleanUpMode::Old) {
    NSPathEx::dataMigration();
  } else {
    // The platform URL cache's database, kept in a folder named after the
    // bundle. An identifier that is not one plain folder name is ignored.
    const std::string id = pf::core::Bundle::mainBundle()->bundleIdentifier();
    // Joining a name that begins with a slash would replace cachesFolder altogether, and ".."
    // would climb out of it.
    if (!id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos) {
      std::error_code ec;
      fs::remove(fs::path(cachesFolder) / id / "Cache.db", ec);
    }
  }
  // Needs its own call, since kFoldersCleaned does not list "Other".
  emptyFolder(fs::path(base) / kOtherFolder);
}

}  // namespace nr_images
