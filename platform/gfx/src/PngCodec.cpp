// PNG through libpng: decoded row by row (at the stored size or averaged
// down as the rows arrive), encoded through its simplified interface.
// libpng reports errors by longjmp, so the function that calls it keeps
// every object with a destructor outside its own frame.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "pf/gfx/Image.h"
#include "BoxReduce.h"
#include "PixelFormat.h"
#include "PixelMemory.h"

namespace pf::gfx::codec {

namespace {

struct PngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, length);
  src->pos += length;
}

void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

// What one decode produced; it lives in the caller's frame, so that a jump
// out of libpng skips no destructor (as for JPEG).
struct PngDecoded {
  Image::Pixels pixels;
  std::vector<std::uint8_t> row;     // one row as libpng gives it: RGBA bytes
  std::vector<std::uint32_t> words;  // the same row premultiplied
  std::unique_ptr<reduce::RowReducer> reducer;
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
  int error = kImageErrorCorrupt;
};

// Rows are read one at a time (an interlaced file pass by pass, each pass's
// pixels placed or averaged where they belong), so that a picture decoded
// smaller never exists at its stored size.
bool readPng(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits, PngDecoded& out) {
  PngSource source{data, size};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, readFromMemory);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  // The stored size bounds the work (every stored pixel is read); what is
  // kept is the decoded size within the limits.
  if (!pixel::storedSizeAllowed(width, height, limits)) {
    out.error = kImageErrorTooLarge;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  const int colorType = png_get_color_type(png, info), bitDepth = png_get_bit_depth(png, info);
  out.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Stored gamma is turned into the screen's (sRGB); a 16-bit file that says
  // nothing is taken as linear, an 8-bit one as sRGB already.
  double fileGamma = 0;
  if (png_get_valid(png, info, PNG_INFO_sRGB)) {
    fileGamma = PNG_DEFAULT_sRGB;
  } else if (!png_get_gAMA(png, info, &fileGamma) || !(fileGamma > 0)) {
    fileGamma = bitDepth == 16 ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB;
  }
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_gamma(png, PNG_DEFAULT_sRGB, fileGamma);
  png_read_update_info(png, info);
  if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  out.row.resize(png_get_rowbytes(png, info));

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const reduce::PixelSize target = reduce::reducedPixelSize(w, h, limits);
  out.width = target.width;
  out.height = target.height;
  const auto count = static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height);
  pixel::reserveLarge(out.pixels, count);
  out.pixels.resize(count);
  const bool reduced = target.width != w || target.height != h;
  if (reduced) {
    out.reducer = std::make_unique<reduce::RowReducer>(w, h, target.width, target.height, out.pixels.data());
    out.words.resize(static_cast<std::size_t>(w));
  }
  const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const int x0 = interlaced ? static_cast<int>(PNG_PASS_START_COL(pass)) : 0;
    const int dx = interlaced ? static_cast<int>(PNG_PASS_COL_OFFSET(pass)) : 1;
    const int y0 = interlaced ? static_cast<int>(PNG_PASS_START_ROW(pass)) : 0;
    const int dy = interlaced ? static_cast<int>(PNG_PASS_ROW_OFFSET(pass)) : 1;
    if (x0 >= w || y0 >= h) continue;  // libpng skips empty passes too
    const int columns = (w - x0 + dx - 1) / dx;
    if (reduced) out.reducer->beginPass(x0, dx, y0, dy);
    for (int y = y0; y < h; y += dy) {
      png_read_row(png, out.row.data(), nullptr);
      const std::uint8_t* p = out.row.data();
      if (reduced) {
        for (int k = 0; k < columns; ++k, p += 4) out.words[static_cast<std::size_t>(k)] = pixel::premultiply(p[0], p[1], p[2], p[3]);
        out.reducer->addRow(y, out.words.data());
      } else {
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int k = 0; k < columns; ++k, p += 4) dst[x0 + k * dx] = pixel::premultiply(p[0], p[1], p[2], p[3]);
      }
    }
    if (reduced) out.reducer->endPass();
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::shared_ptr<Image> decodePNG(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                                 int* error) {
  PngDecoded d;
  if (!readPng(data, size, limits, d)) {
    *error = d.error;
    return nullptr;
  }
  const int w = d.width, h = d.height;
  auto image = Image::create(w, h, std::move(d.pixels), d.hasAlpha);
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
