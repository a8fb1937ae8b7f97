// Pictures arrive from the network: any bytes must decode or fail cleanly.
#include <cstddef>
#include <cstdint>

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int error = 0;
  auto image = pf::gfx::decodeImage(data, size, &error);
  if (image) {
    for (const auto& frame : image->frames()) (void)frame.image->pixelColor(0, 0);
    (void)image->pixelColor(image->pixelWidth() - 1, image->pixelHeight() - 1);
  }
  return 0;
}
