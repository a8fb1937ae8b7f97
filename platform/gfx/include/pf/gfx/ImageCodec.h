#pragma once
// Decoding PNG, JPEG and GIF files into pictures, reading their sizes from
// their headers, encoding PNG and JPEG.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Value.h"
#include "pf/gfx/Geometry.h"

namespace pf::gfx {

class Image;
enum class ImageOrientation : std::uint8_t;

enum class ImageFormat { Unknown, PNG, JPEG, GIF };

// Error codes of the codecs.
enum ImageError : int {
  kImageOK = 0,
  kImageErrorUnknownFormat = 1,  // not PNG, JPEG or GIF
  kImageErrorCorrupt = 2,        // the file is damaged or truncated, or its sizes contradict each other
                                 // (an empty GIF screen, a GIF frame without pixels or larger than its screen)
  kImageErrorTooLarge = 3,       // the picture costs more than the limits allow (ImageDecodeLimits)
  kImageErrorIO = 4,             // the file cannot be read
  kImageErrorEncode = 5,         // the encoder failed
};

// Sides and pixels above these are refused whatever the limits.
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = 64LL * 1024 * 1024;

// What one decode may cost, and the size it is decoded at. A picture whose
// shorter side is above maxShortSide or whose pixels are above maxPixels is
// decoded smaller: a JPEG by libjpeg's scaling (the largest n/8 that fits,
// down to 1/8; refused if even that is over maxPixels), a PNG or GIF to
// exactly the size that fits (proportions kept), each pixel the average of
// the stored pixels it covers, computed as the rows are read, so that the
// stored picture is never held whole. A PNG or GIF reads every stored pixel
// whatever the decoded size: stored pictures above maxStoredPixels are
// refused, which bounds the time of one decode.
struct ImageDecodeLimits {
  int maxSide = kMaxImageSide;                                  // pixels on a side, as the file declares them
  std::int64_t maxPixels = kMaxImagePixels;                     // pixels of the decoded picture
  int maxShortSide = kMaxImageSide;                             // the decoded picture's shorter side
  std::int64_t maxComposedFrameBytes = 256LL * 1024 * 1024;     // a GIF's composed frames together
                                                                // (each counted as at least 4 KiB), and
                                                                // four bytes a pixel of its stored frames
  std::int64_t maxDecoderBytes = kMaxImagePixels * 7;           // the JPEG decoder's own working memory
  int maxJpegScans = 100;                                       // scans of a progressive JPEG
  std::int64_t maxStoredPixels = kMaxImagePixels;               // a PNG's or GIF screen's pixels as stored
};

// The largest picture a screen shows: the full-size viewers ask the picture
// server for 2000 pixels and the editor keeps at most 2048 on the longer
// side, so nothing is shown more than 2048 pixels across; long pictures are
// fitted to the width and scrolled, up to four screens' worth: 2048 x 8192
// pixels (16 megapixels, 64 MiB decoded). Every picture comes out with its
// shorter side at most 2048; a PNG or GIF stored larger than 16 megapixels
// is refused; all composed frames of a GIF together get 128 MiB; the JPEG
// decoder 64 MiB (the coefficients of a progressive file are kept whole
// before it is scaled); at most 100 scans. For everything that comes from
// outside: downloads and their cache files, pages, command answers.
const ImageDecodeLimits& screenPictureLimits();
// The screen limits for a picture shown with its shorter side at `side`
// pixels (face icons, thumbnails): a PNG or GIF decoded at that size, a
// JPEG at the largest eighth that fits (so possibly smaller).
ImageDecodeLimits shownSideLimits(int side);
// The user's own pictures (photo library, camera, skin photos) and the
// application bundle: the defaults above (up to kMaxImagePixels; the JPEG
// decoder as much as a progressive file of that size needs).
const ImageDecodeLimits& localPictureLimits();

ImageFormat sniffImageFormat(const std::uint8_t* data, std::size_t size);

// The picture in the bytes, or nullptr with *error set. An animated GIF gives its
// first frame as the picture and all frames, composed as they are shown, in
// frames(). A JPEG's EXIF orientation becomes the picture's orientation.
// Without limits given, screenPictureLimits() apply.
std::shared_ptr<Image> decodeImage(const std::uint8_t* data, std::size_t size, int* error = nullptr);
std::shared_ptr<Image> decodeImage(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                                   int* error = nullptr);
std::shared_ptr<Image> decodeImage(const pf::core::Bytes& bytes, int* error = nullptr);
std::shared_ptr<Image> decodeImage(const pf::core::Bytes& bytes, const ImageDecodeLimits& limits,
                                   int* error = nullptr);
std::shared_ptr<Image> decodeImageFile(const std::string& path, int* error = nullptr);
std::shared_ptr<Image> decodeImageFile(const std::string& path, const ImageDecodeLimits& limits,
                                       int* error = nullptr);

// What a picture's header says, read without decoding a pixel: the PNG
// IHDR, the JPEG frame header (and EXIF orientation), the GIF screen.
struct ImageInfo {
  ImageFormat format = ImageFormat::Unknown;
  int pixelWidth = 0;
  int pixelHeight = 0;
  ImageOrientation orientation{};
  // The displayed size: sides swapped for the turned orientations, as Image::size().
  Size size() const;
};

// The header's sizes, or none with *error set: kImageErrorUnknownFormat,
// kImageErrorCorrupt (no complete header, a side of 0) or kImageErrorTooLarge
// (sides or pixels above kMaxImageSide / kMaxImagePixels).
std::optional<ImageInfo> readImageInfo(const std::uint8_t* data, std::size_t size, int* error = nullptr);

// The stored pixels as they are (the orientation is not written).
std::optional<pf::core::Bytes> encodePNG(const Image& image, int* error = nullptr);
// Quality from 0 (smallest) to 1 (best). Transparent pixels come out black,
// as if the picture were drawn over black.
std::optional<pf::core::Bytes> encodeJPEG(const Image& image, double quality, int* error = nullptr);

}  // namespace pf::gfx
