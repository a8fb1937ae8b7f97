/*
 * Answers questions about image types from one constant table, and builds the digest and key under
 * which a picture is cached. imageTypeInfo does the range check for the other lookups, which then
 * only test for null.
 */
#include "images/ImageTypes.h"

#include "pf/core/Digest.h"

namespace nr_images {

namespace {

constexpr std::int32_t kPictures = 4;
constexpr std::int32_t kHeadPictures = 5;
constexpr std::int32_t kNone = -1;

// A row's position is its type number, so rows must not be reordered and a new one belongs at the
// end, with the bound in imageTypeInfo raised to match.
constexpr ImageTypeInfo kTypes[13] = {
    {"FaceIcon", false, kHeadPictures, AtOnce::MemoryThenFile, 50},
    {"MidumFaceIcon", false, kHeadPictures, AtOnce::File, 0},
    {"LargeFaceIcon", false, kHeadPictures, AtOnce::File, 0},
    {"RawFaceIcon", false, kHeadPictures, AtOnce::Never, 0},
    {"Thumbnail", false, kPictures, AtOnce::MemoryThenFile, 150},
    {"VideoThumbnail", true, kNone, AtOnce::Never, 0},
    {"LargerImage640", false, kPictures, AtOnce::File, 0},
    {"LargerImage", false, kPictures, AtOnce::File, 0},
    {"RawImage", false, kPictures, AtOnce::File, 0},
    {"Banner", true, kNone, AtOnce::Never, 0},
    {"PInterest", false, kPictures, AtOnce::File, 0},
    {"Splash", true, kNone, AtOnce::Never, 0},
    {"Other", true, kNone, AtOnce::Never, 0},
};

}  // namespace

// LargerImage640 and Splash are not listed; cacheFilePath makes a type's folder when its path is
// asked for.
const char* const kFoldersMadeAtStart[11] = {"FaceIcon",  "MidumFaceIcon", "LargeFaceIcon",  "RawFaceIcon",
                                             "Thumbnail", "LargerImage",   "RawImage",       "VideoThumbnail",
                                             "Banner",    "PInterest",     "Other"};

const char* const kFoldersCleaned[11] = {"RawImage",       "PInterest", "Banner",        "LargerImage",
                                         "LargerImage640", "Thumbnail", "VideoThumbnail", "FaceIcon",
                                         "MidumFaceIcon",  "LargeFaceIcon", "RawFaceIcon"};

const ImageTypeInfo* imageTypeInfo(int type) {
  if (type < 0 || type > 12) return nullptr;
  return &kTypes[type];
}

std::int32_t downloadRequestType(int type) {
  const ImageTypeInfo* info = imageTypeInfo(type);
  // An unknown type is requested as kPictures, while known types such as Banner give kNone.
  return info ? info->requestType : kPictures;
}

bool isFetchedUnchanged(int type) {
  const ImageTypeInfo* info = imageTypeInfo(type);
  return info && info->fetchedUnchanged;
}

std::string urlDigest(std::string_view url) { return pf::core::md5UpperHex(url); }

bool isKeptInMemory(int type, int size) {
  const ImageTypeInfo* info = imageTypeInfo(type);
  // The size must match exactly: Thumbnail qualifies at 150 but not at 149. The atOnce test is
  // needed too, since the other rows have memorySize 0 and would match size 0.
  return info && info->atOnce == AtOnce::MemoryThenFile && info->memorySize == size;
}

// The type suffix keeps one URL's pictures of different types apart. The size is not part of the
// key, which works because isKeptInMemory accepts a single size per type.
std::string memoryKey(std::string_view url, int type) { return urlDigest(url) + "_" + std::to_string(type); }

}  // namespace nr_images
