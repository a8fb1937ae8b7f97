/*
 * Picks a codec from the first bytes of the data and gives callers one set of entry points. The
 * decodeImage overloads end in the one that takes a pointer, a size and limits; files are read
 * whole into memory and then go the same way. Where the caller passes no limits,
 * screenPictureLimits() applies. The encoders bring their arguments into range before they call
 * the codec.
 */
#include "pf/gfx/ImageCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "pf/gfx/Image.h"
#include "PixelFormat.h"

namespace pf::gfx {

// Each format lives in its own file.
namespace codec {
std::shared_ptr<Image> decodePNG(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                                 int* error);
std::shared_ptr<Image> decodeJPEG(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                                  int* error);
std::shared_ptr<Image> decodeGIF(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                                 int* error);
std::optional<pf::core::Bytes> encodePNG(const Image& image, int* error);
std::optional<pf::core::Bytes> encodeJPEG(const Image& image, int quality, int* error);
}  // namespace codec

// The length is tested before each comparison, so data shorter than a signature is never read past
// its end and comes out as Unknown.
ImageFormat sniffImageFormat(const std::uint8_t* d, std::size_t n) {
  static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  if (n >= 8 && std::memcmp(d, png, 8) == 0) return ImageFormat::PNG;
  if (n >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff) return ImageFormat::JPEG;
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0))
    return ImageFormat::GIF;
  return ImageFormat::Unknown;
}

const ImageDecodeLimits& screenPictureLimits() {
  // The values are matched to the fields by position, so a change in the field order of
  // ImageDecodeLimits must be followed here.
  static const ImageDecodeLimits limits{kMaxImageSide,       2048LL * 8192, 2048, 128LL * 1024 * 1024,
                                        64LL * 1024 * 1024, 100,           2048LL * 8192};
  return limits;
}

ImageDecodeLimits shownSideLimits(int side) {
  ImageDecodeLimits limits = screenPictureLimits();
  // A side can only lower the limit, never raise it; zero or a negative side leaves the screen
  // limits unchanged.
  if (side > 0) limits.maxShortSide = std::min(limits.maxShortSide, side);
  return limits;
}

const ImageDecodeLimits& localPictureLimits() {
  static const ImageDecodeLimits limits{};
  return limits;
}

std::shared_ptr<Image> decodeImage(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                                   int* error) {
  int local = kImageOK;
  // The codecs get a pointer that is never null, so decodeGIF can write *error without testing it.
  int* err = error ? error : &local;
  *err = kImageOK;
  // Null data is taken as Unknown without being looked at.
  switch (data ? sniffImageFormat(data, size) : ImageFormat::Unknown) {
    case ImageFormat::PNG:
      return codec::decodePNG(data, size, limits, err);
    case ImageFormat::JPEG:
      return codec::decodeJPEG(data, size, limits, err);
    case ImageFormat::GIF:
      return codec::decodeGIF(data, size, limits, err);
    case ImageFormat::Unknown:
      break;
  }
  *err = kImageErrorUnknownFormat;
  return nullptr;
}

std::shared_ptr<Image> decodeImage(const std::uint8_t* data, std::size_t size, int* error) {
  return decodeImage(data, size, screenPictureLimits(), error);
}

std::shared_ptr<Image> decodeImage(const pf::core::Bytes& bytes, int* error) {
  return decodeImage(bytes.data(), bytes.size(), screenPictureLimits(), error);
}

std::shared_ptr<Image> decodeImage(const pf::core::Bytes& bytes, const ImageDecodeLimits& limits, int* error) {
  return decodeImage(bytes.data(), bytes.size(), limits, error);
}

std::shared_ptr<Image> decodeImageFile(const std::string& path, int* error) {
  return decodeImageFile(path, screenPictureLimits(), error);
}

std::shared_ptr<Image> decodeImageFile(const std::string& path, const ImageDecodeLimits& limits, int* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = kImageErrorIO;
    return nullptr;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. An empty file yields no bytes and so ends as an unknown format, not as an I/O
  // error.
  pf::core::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = kImageErrorIO;
    return nullptr;
  }
  return decodeImage(bytes, limits, error);
}

std::optional<pf::core::Bytes> encodePNG(const Image& image, int* error) {
  if (error) *error = kImageOK;
  // Unlike in decodeImage, a null error is handed on as it is, so the encoder has to allow for it.
  return codec::encodePNG(image, error);
}

std::optional<pf::core::Bytes> encodeJPEG(const Image& image, double quality, int* error) {
  if (error) *error = kImageOK;
  // Written as a negation so that NaN, which fails every comparison, also becomes 0.
  if (!(quality >= 0)) quality = 0;
  if (quality > 1) quality = 1;
  // Rounds to the nearest whole step: 0.756 becomes 76. A quality of 0.004 rounds to 0 and is
  // raised to 1 below, so the codec receives 1 to 100.
  int q = static_cast<int>(quality * 100 + 0.5);
  if (q < 1) q = 1;
  return codec::encodeJPEG(image, q, error);
}

}  // namespace pf::gfx
