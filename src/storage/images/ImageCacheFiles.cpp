#include "images/ImageCacheFiles.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "foundation/NSPathEx.h"
#include "images/ImageTypes.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace fs = std::filesystem;

namespace nr_images {

std::optional<std::string> cacheFilePath(const std::string& cachesFolder, std::string_view url, int type) {
  const ImageTypeInfo* info = imageTypeInfo(type);
  if (!info) return std::nullopt;
  const fs::path folder = fs::path(cachesFolder) / info->folder;
  std::error_code ec;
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

CachedImage loadCachedImage(const std::string& cachesFolder, std::string_view url, int size, int type) {
  CachedImage result;
  if (type == kFaceIconSmall && size != 50) return result;
  const auto path = cacheFilePath(cachesFolder, url, type);
  if (!path) return result;
  const auto text = pf::core::readWholeFile(*path);
  if (!text) return result;
  const pf::core::Bytes data(text->begin(), text->end());
  if (beginsWithGif(data)) {
    result.gifPath = *path;
  } else if (!data.empty()) {
    result.image = pf::gfx::decodeImage(data);
  }
  if (type == kRawImage) result.metaData = imageMetaDataFromData(data);
  return result;
}

std::optional<std::string> saveImageData(const std::string& cachesFolder, const pf::core::Bytes& data,
                                         std::string_view url, int type) {
  const auto path = cacheFilePath(cachesFolder, url, type);
  if (!path) return std::nullopt;
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  if (pf::core::writeFileAtomically(*path, bytes) != 0) return std::nullopt;
  return path;
}

namespace {

// Removes everything inside `folder`, keeping the folder itself.
void emptyFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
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
    if (!id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos) {
      std::error_code ec;
      fs::remove(fs::path(cachesFolder) / id / "Cache.db", ec);
    }
  }
  emptyFolder(fs::path(base) / kOtherFolder);
}

}  // namespace nr_images
