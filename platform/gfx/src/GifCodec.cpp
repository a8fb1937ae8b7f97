// GIF through giflib: every frame is composed onto the logical screen as it
// would be shown (transparency, frame position, disposal), and kept with its
// delay.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "pf/gfx/Image.h"
#include "PixelFormat.h"

namespace pf::gfx::codec {

namespace {

struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

int readFromMemory(GifFileType* gif, GifByteType* buf, int len) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(len, 0)), r->size - r->pos);
  std::memcpy(buf, r->data + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

// Delays this short are taken as "no delay given" by viewers and shown at 0.1 s.
constexpr double kMinDelay = 0.011;
constexpr double kDefaultDelay = 0.1;

int loopCount(const SavedImage& first) {
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& app = first.ExtensionBlocks[i];
    const ExtensionBlock& sub = first.ExtensionBlocks[i + 1];
    if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
        (std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 || std::memcmp(app.Bytes, "ANIMEXTS1.0", 11) == 0) &&
        sub.Function == CONTINUE_EXT_FUNC_CODE && sub.ByteCount >= 3 && sub.Bytes[0] == 1)
      return sub.Bytes[1] | sub.Bytes[2] << 8;
  }
  return 1;  // without the extension the animation plays once
}

}  // namespace

std::shared_ptr<Image> decodeGIF(const std::uint8_t* data, std::size_t size, int* error) {
  MemoryReader reader{data, size, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&reader, readFromMemory, &err);
  if (!gif) {
    *error = kImageErrorCorrupt;
    return nullptr;
  }
  struct Closer {
    GifFileType* g;
    ~Closer() {
      int e = 0;
      DGifCloseFile(g, &e);
    }
  } closer{gif};
  if (!pixel::sizeAllowed(gif->SWidth, gif->SHeight)) {
    *error = kImageErrorTooLarge;
    return nullptr;
  }
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    *error = kImageErrorCorrupt;
    return nullptr;
  }
  const int W = gif->SWidth, H = gif->SHeight;
  if (static_cast<std::int64_t>(W) * H * gif->ImageCount > kMaxImagePixels) {
    *error = kImageErrorTooLarge;
    return nullptr;
  }
  Image::Pixels canvas(static_cast<std::size_t>(W) * H, 0);
  Image::Pixels saved;
  std::vector<ImageFrame> frames;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& si = gif->SavedImages[i];
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const ColorMapObject* map = si.ImageDesc.ColorMap ? si.ImageDesc.ColorMap : gif->SColorMap;
    if (!map || !si.RasterBits) {
      *error = kImageErrorCorrupt;
      return nullptr;
    }
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
    const int fx = si.ImageDesc.Left, fy = si.ImageDesc.Top;
    const int fw = si.ImageDesc.Width, fh = si.ImageDesc.Height;
    for (int y = 0; y < fh; ++y) {
      int cy = fy + y;
      if (cy < 0 || cy >= H) continue;
      for (int x = 0; x < fw; ++x) {
        int cx = fx + x;
        if (cx < 0 || cx >= W) continue;
        int index = si.RasterBits[static_cast<std::size_t>(y) * fw + x];
        if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        canvas[static_cast<std::size_t>(cy) * W + cx] = pixel::premultiply(c.Red, c.Green, c.Blue, 255);
      }
    }
    double delay = gcb.DelayTime / 100.0;
    if (delay < kMinDelay) delay = kDefaultDelay;
    frames.push_back({Image::create(W, H, canvas, true), delay});
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = std::max(fy, 0); y < std::min(fy + fh, H); ++y)
        for (int x = std::max(fx, 0); x < std::min(fx + fw, W); ++x) canvas[static_cast<std::size_t>(y) * W + x] = 0;
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = saved;
    }
  }
  const int loops = loopCount(gif->SavedImages[0]);
  auto first = std::make_shared<Image>(*frames.front().image);
  const int count = static_cast<int>(frames.size());
  return first->withFrames(count > 1 ? std::move(frames) : std::vector<ImageFrame>{})
      ->withMetadata({{"Format", "gif"},
                      {"PixelWidth", W},
                      {"PixelHeight", H},
                      {"LoopCount", loops},
                      {"FrameCount", count}});
}

}  // namespace pf::gfx::codec
