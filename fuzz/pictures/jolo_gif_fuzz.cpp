// The emoticon decoder's GIF reader and LZW: every image of any bytes, with
// the reads bounded by the bytes and the code tables by their 4096 entries.
#include <cstddef>
#include <cstdint>

#include "JoloGifState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JoloGifState* state = joloGifCreate();
  if (!state) return 0;
  for (int images = 0; images < 64 && joloGifDecode(state, data, size) >= 0; ++images) {
  }
  joloGifDestroy(state);
  return 0;
}
