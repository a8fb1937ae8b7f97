// Pictures arrive from the network: any bytes must decode or fail cleanly,
// whole and asked for smaller (as face icons and thumbnails are: PNG and GIF
// averaged down as they are read).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace {

void touch(const pf::gfx::Image& image) {
  for (const auto& frame : image.frames()) (void)frame.image->pixelColor(0, 0);
  (void)image.pixelColor(image.pixelWidth() - 1, image.pixelHeight() - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int error = 0;
  if (auto image = pf::gfx::decodeImage(data, size, &error)) touch(*image);
  // A shown side from 1 to 61 pixels, taken from the length so that the seeds stay pictures.
  const int side = 1 + static_cast<int>(size % 61);
  pf::gfx::ImageDecodeLimits limits = pf::gfx::shownSideLimits(side);
  if (size % 3 == 0) limits.maxPixels = side * 2;
  if (auto image = pf::gfx::decodeImage(data, size, limits, &error)) {
    touch(*image);
    // A PNG or GIF comes out within what was asked for.
    const std::string* format = image->metadata().at("Format").string();
    const std::int64_t w = image->pixelWidth(), h = image->pixelHeight();
    if (format && *format != "jpeg" && (std::min(w, h) > side || w * h > limits.maxPixels)) __builtin_trap();
  }
  return 0;
}
