// The frame splitter of the GIF playback decoder: any bytes split without
// reading past their end, and every frame file it makes decodes or fails cleanly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/NRNewGifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NRNewGifDecoder decoder;
  decoder.decodeGIF(std::vector<std::uint8_t>(data, data + size));
  const std::size_t frames = decoder.gifFrames().size();
  for (std::size_t i = 0; i < frames && i < 4; ++i) (void)decoder.getFrameAsImageAtIndex(i);
  return 0;
}
