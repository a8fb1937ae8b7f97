// GIF through giflib: every frame is composed onto the logical screen as it
// would be shown (transparency, frame position, disposal), and kept with its
// delay.
//
// A GIF is outside input and its sizes are only claims: a few hundred
// kilobytes can declare a frame of a billion pixels or hundreds of thousands
// of frames. So the file is read twice. The first pass walks the records
// without decoding a pixel: every frame must fit on the screen, and all
// composed frames together must stay inside one budget, before anything is
// allocated for them. The second pass decodes the frames one at a time.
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

// All composed frames of one file together stay inside the limits' budget.
// Every frame is charged the screen's pixels (a frame far smaller than its
// screen still costs a whole screen once composed) but, so that a tiny
// screen with countless frames is bounded too, at least a page for its
// bookkeeping.
constexpr std::int64_t kMinFrameCostBytes = 4096;

class GifFile {
 public:
  GifFile(const std::uint8_t* data, std::size_t size) : reader_{data, size, 0} {
    int err = 0;
    gif_ = DGifOpen(&reader_, readFromMemory, &err);
  }
  ~GifFile() {
    if (!gif_) return;
    int err = 0;
    DGifCloseFile(gif_, &err);
  }
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;
  GifFileType* get() const { return gif_; }

 private:
  MemoryReader reader_;
  GifFileType* gif_ = nullptr;
};

bool skipImageData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
  while (block) {
    if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

// What the extensions in front of an image say about it, and what the
// application extension in front of the first image says about looping.
struct ExtensionState {
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  bool gcbSeen = false;
  bool imageSeen = false;
  int loops = 1;  // without the extension the animation plays once
  bool loopsSeen = false;

  void nextImage() {
    gcb = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    gcbSeen = false;
    imageSeen = true;
  }
};

bool isLoopExtension(const GifByteType* block) {
  return block[0] == 11 &&
         (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
}

// Reads one extension record. Only the first graphics control block in front
// of an image counts for it; a loop count is taken from in front of the first
// image only.
bool readExtension(GifFileType* gif, ExtensionState* state) {
  int function = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &function, &block) != GIF_OK) return false;
  bool wantLoops = false;
  if (block && function == GRAPHICS_EXT_FUNC_CODE && state && !state->gcbSeen) {
    state->gcbSeen = true;
    DGifExtensionToGCB(block[0], block + 1, &state->gcb);  // a malformed block leaves the defaults
  }
  if (block && function == APPLICATION_EXT_FUNC_CODE && state && !state->imageSeen && !state->loopsSeen)
    wantLoops = isLoopExtension(block);
  bool first = true;
  while (block) {
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    if (block && first && wantLoops && block[0] >= 3 && block[1] == 1) {
      state->loops = block[2] | block[3] << 8;
      state->loopsSeen = true;
    }
    first = false;
  }
  return true;
}

// The first pass: the number of frames, or 0 with *error set.
int surveyFrames(GifFileType* gif, std::int64_t budgetBytes, int* error) {
  const std::int64_t W = gif->SWidth, H = gif->SHeight;
  const std::int64_t frameCost = std::max(W * H * 4, kMinFrameCostBytes);
  std::int64_t spent = 0;
  int count = 0;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) break;
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageHeader(gif) != GIF_OK) break;
        const GifImageDesc& d = gif->Image;
        if (d.Width <= 0 || d.Height <= 0 || d.Width > W || d.Height > H) break;
        spent += frameCost;
        if (spent > budgetBytes) {
          *error = kImageErrorTooLarge;
          return 0;
        }
        if (!skipImageData(gif)) break;
        ++count;
        continue;
      }
      case EXTENSION_RECORD_TYPE:
        if (!readExtension(gif, nullptr)) break;
        continue;
      case TERMINATE_RECORD_TYPE:
        if (count > 0) return count;
        break;
      default:
        break;
    }
    break;
  }
  *error = kImageErrorCorrupt;
  return 0;
}

// Reads the current frame's indices, rows in display order.
bool readRaster(GifFileType* gif, std::vector<GifPixelType>& raster) {
  const int fw = gif->Image.Width, fh = gif->Image.Height;
  raster.assign(static_cast<std::size_t>(fw) * fh, 0);
  auto row = [&](int y) { return DGifGetLine(gif, raster.data() + static_cast<std::size_t>(y) * fw, fw) == GIF_OK; };
  if (gif->Image.Interlace) {
    static const int offsets[] = {0, 4, 2, 1};
    static const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = offsets[pass]; y < fh; y += steps[pass])
        if (!row(y)) return false;
  } else {
    for (int y = 0; y < fh; ++y)
      if (!row(y)) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<Image> decodeGIF(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                                 int* error) {
  int frameCount = 0;
  {
    GifFile survey(data, size);
    GifFileType* gif = survey.get();
    if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0) {
      *error = kImageErrorCorrupt;
      return nullptr;
    }
    // GIF cannot be decoded smaller: a screen above the limits is refused
    // before anything is allocated for it.
    if (!pixel::sizeAllowed(gif->SWidth, gif->SHeight, limits)) {
      *error = kImageErrorTooLarge;
      return nullptr;
    }
    frameCount = surveyFrames(gif, limits.maxComposedFrameBytes, error);
    if (frameCount == 0) return nullptr;
  }

  GifFile file(data, size);
  GifFileType* gif = file.get();
  if (!gif) {
    *error = kImageErrorCorrupt;
    return nullptr;
  }
  const int W = gif->SWidth, H = gif->SHeight;
  Image::Pixels canvas(static_cast<std::size_t>(W) * H, 0);
  Image::Pixels saved;
  std::vector<GifPixelType> raster;
  std::vector<ImageFrame> frames;
  frames.reserve(static_cast<std::size_t>(frameCount));
  ExtensionState state;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      *error = kImageErrorCorrupt;
      return nullptr;
    }
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!readExtension(gif, &state)) {
        *error = kImageErrorCorrupt;
        return nullptr;
      }
      continue;
    }
    // The first pass has seen every record and measured every frame.
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageHeader(gif) != GIF_OK ||
        frames.size() == static_cast<std::size_t>(frameCount)) {
      *error = kImageErrorCorrupt;
      return nullptr;
    }
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (!map || !readRaster(gif, raster)) {
      *error = kImageErrorCorrupt;
      return nullptr;
    }
    const GraphicsControlBlock gcb = state.gcb;
    state.nextImage();
    const bool lastFrame = frames.size() + 1 == static_cast<std::size_t>(frameCount);
    if (gcb.DisposalMode == DISPOSE_PREVIOUS && !lastFrame) saved = canvas;
    const int fx = gif->Image.Left, fy = gif->Image.Top;
    const int fw = gif->Image.Width, fh = gif->Image.Height;
    for (int y = 0; y < fh; ++y) {
      int cy = fy + y;
      if (cy < 0 || cy >= H) continue;
      for (int x = 0; x < fw; ++x) {
        int cx = fx + x;
        if (cx < 0 || cx >= W) continue;
        int index = raster[static_cast<std::size_t>(y) * fw + x];
        if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        canvas[static_cast<std::size_t>(cy) * W + cx] = pixel::premultiply(c.Red, c.Green, c.Blue, 255);
      }
    }
    double delay = gcb.DelayTime / 100.0;
    if (delay < kMinDelay) delay = kDefaultDelay;
    if (lastFrame) {
      // The last frame takes the canvas itself: nothing is drawn on it any more.
      frames.push_back({Image::create(W, H, std::move(canvas), true), delay});
      continue;
    }
    frames.push_back({Image::create(W, H, canvas, true), delay});
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = std::max(fy, 0); y < std::min(fy + fh, H); ++y)
        for (int x = std::max(fx, 0); x < std::min(fx + fw, W); ++x) canvas[static_cast<std::size_t>(y) * W + x] = 0;
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = saved;
    }
  }
  if (frames.empty()) {
    *error = kImageErrorCorrupt;
    return nullptr;
  }
  auto first = std::make_shared<Image>(*frames.front().image);
  const int count = static_cast<int>(frames.size());
  return first->withFrames(count > 1 ? std::move(frames) : std::vector<ImageFrame>{})
      ->withMetadata({{"Format", "gif"},
                      {"PixelWidth", W},
                      {"PixelHeight", H},
                      {"LoopCount", state.loops},
                      {"FrameCount", count}});
}

}  // namespace pf::gfx::codec
