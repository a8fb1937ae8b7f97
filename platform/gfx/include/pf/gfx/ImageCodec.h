#pragma once
// Decoding PNG, JPEG and GIF files into pictures, encoding PNG and JPEG.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Value.h"

namespace pf::gfx {

class Image;

enum class ImageFormat { Unknown, PNG, JPEG, GIF };

// Error codes of the codecs.
enum ImageError : int {
  kImageOK = 0,
  kImageErrorUnknownFormat = 1,  // not PNG, JPEG or GIF
  kImageErrorCorrupt = 2,        // the file is damaged or truncated, or its sizes contradict each other
                                 // (an empty GIF screen, a GIF frame without pixels or larger than its screen)
  kImageErrorTooLarge = 3,       // sides above kMaxImageSide or pixels above kMaxImagePixels; for a GIF
                                 // also its composed frames together above kMaxImagePixels * 4 bytes
                                 // (each frame counted as at least 4 KiB)
  kImageErrorIO = 4,             // the file cannot be read
  kImageErrorEncode = 5,         // the encoder failed
};

inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = 64LL * 1024 * 1024;

ImageFormat sniffImageFormat(const std::uint8_t* data, std::size_t size);

// The picture in the bytes, or nullptr with *error set. An animated GIF gives its
// first frame as the picture and all frames, composed as they are shown, in
// frames(). A JPEG's EXIF orientation becomes the picture's orientation.
std::shared_ptr<Image> decodeImage(const std::uint8_t* data, std::size_t size, int* error = nullptr);
std::shared_ptr<Image> decodeImage(const pf::core::Bytes& bytes, int* error = nullptr);
std::shared_ptr<Image> decodeImageFile(const std::string& path, int* error = nullptr);

// The stored pixels as they are (the orientation is not written).
std::optional<pf::core::Bytes> encodePNG(const Image& image, int* error = nullptr);
// Quality from 0 (smallest) to 1 (best). Transparent pixels come out black,
// as if the picture were drawn over black.
std::optional<pf::core::Bytes> encodeJPEG(const Image& image, double quality, int* error = nullptr);

}  // namespace pf::gfx
