// PNG through libpng's simplified interface.
#include <png.h>

#include <cstring>

#include "pf/gfx/Image.h"
#include "PixelFormat.h"
#include "PixelMemory.h"

namespace pf::gfx::codec {

std::shared_ptr<Image> decodePNG(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                                 int* error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data, size)) {
    *error = kImageErrorCorrupt;
    return nullptr;
  }
  // The header's sizes decide before a pixel is read: PNG cannot be decoded smaller.
  if (!pixel::sizeAllowed(img.width, img.height, limits)) {
    png_image_free(&img);
    *error = kImageErrorTooLarge;
    return nullptr;
  }
  // libpng reports transparency chunks as an alpha channel too.
  bool hasAlpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  img.format = PNG_FORMAT_RGBA;
  int w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  // The RGBA bytes are read straight into the picture's words and turned
  // into premultiplied ARGB in place: one buffer, not two.
  Image::Pixels px;
  pixel::reserveLarge(px, static_cast<std::size_t>(w) * h);
  px.resize(static_cast<std::size_t>(w) * h);
  static_assert(sizeof(Image::Pixels::value_type) == 4);
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) {
    png_image_free(&img);
    *error = kImageErrorCorrupt;
    return nullptr;
  }
  for (auto& word : px) {
    std::uint8_t p[4];
    std::memcpy(p, &word, 4);
    word = pixel::premultiply(p[0], p[1], p[2], p[3]);
  }
  auto image = Image::create(w, h, std::move(px), hasAlpha);
  return image->withMetadata({{"Format", "png"}, {"PixelWidth", w}, {"PixelHeight", h}});
}

std::optional<pf::core::Bytes> encodePNG(const Image& image, int* error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(image.pixelWidth());
  img.height = static_cast<png_uint_32>(image.pixelHeight());
  img.format = image.hasAlpha() ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  int channels = image.hasAlpha() ? 4 : 3;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(image.pixelWidth()) * image.pixelHeight() * channels);
  const auto& px = image.pixels();
  for (std::size_t i = 0; i < px.size(); ++i) {
    std::uint8_t c[4];
    pixel::unpremultiply(px[i], c);
    std::memcpy(&bytes[i * channels], c, channels);
  }
  png_alloc_size_t outSize = 0;
  if (!png_image_write_get_memory_size(img, outSize, 0, bytes.data(), 0, nullptr)) {
    if (error) *error = kImageErrorEncode;
    return std::nullopt;
  }
  pf::core::Bytes out(outSize);
  if (!png_image_write_to_memory(&img, out.data(), &outSize, 0, bytes.data(), 0, nullptr)) {
    if (error) *error = kImageErrorEncode;
    return std::nullopt;
  }
  out.resize(outSize);
  return out;
}

}  // namespace pf::gfx::codec
