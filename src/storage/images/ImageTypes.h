#pragma once
// The thirteen image types: cache folder, download route and which of them
// the manager answers at once, and the names derived from a picture's URL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nr_images {

enum ImageType : int {
  kFaceIconSmall = 0,
  kFaceIconMedium = 1,
  kFaceIconLarge = 2,
  kFaceIconRaw = 3,
  kThumbnail = 4,
  kVideoThumbnail = 5,
  kMiddleImage = 6,
  kLargerImage = 7,
  kRawImage = 8,
  kBanner = 9,
  kPictureBlogTile = 10,
  kSplash = 11,
  kOther = 12,
};

// How a type is answered without a download.
enum class AtOnce : std::uint8_t {
  Never,
  File,            // from its file, at any size
  MemoryThenFile,  // at one size only: memory cache, then file (then kept in memory)
};

struct ImageTypeInfo {
  const char* folder;
  bool fetchedUnchanged;   // the URL itself, by host name; else URL + "/" + size
  std::int32_t requestType;  // server list used when not fetched unchanged
  AtOnce atOnce;
  int memorySize;          // the size kept in memory (MemoryThenFile only)
};

// The entry of a type; nullptr outside 0 to 12.
const ImageTypeInfo* imageTypeInfo(int type);

// How a picture of a type outside 0 to 12 is fetched: like the larger
// pictures, from the picture servers, never stored.
std::int32_t downloadRequestType(int type);
bool isFetchedUnchanged(int type);

// The name every cache file, memory key and notification of a URL is built
// from: the 32 upper-case hexadecimal digits of the MD5 digest of the whole
// URL, so that no two addresses share one and the server cannot steer it.
std::string urlDigest(std::string_view url);

// Whether the picture of this type and size is kept in the memory cache.
bool isKeptInMemory(int type, int size);
// The memory-cache key: "<digest>_<type>".
std::string memoryKey(std::string_view url, int type);

// Folders made under the caches folder when the manager is first used.
extern const char* const kFoldersMadeAtStart[11];
// Folders emptied by the clean-ups, in order ("Other" comes last, "Splash"
// never).
extern const char* const kFoldersCleaned[11];
inline constexpr const char* kOtherFolder = "Other";

}  // namespace nr_images
