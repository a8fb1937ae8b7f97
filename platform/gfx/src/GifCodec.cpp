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
#include <memory>

#include "pf/gfx/Image.h"
#include "BoxReduce.h"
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

// The first pass: the number of frames, or 0 with *error set. Every frame
// is charged its composed picture (`composedBytes`, the decoded size) and,
// so that the work stays bounded when the frames are decoded smaller, the
// words of its stored pixels: together never more than the budget.
int surveyFrames(GifFileType* gif, std::int64_t composedBytes, std::int64_t budgetBytes, int* error) {
  const std::int64_t W = gif->SWidth, H = gif->SHeight;
  const std::int64_t frameCost = std::max(composedBytes, kMinFrameCostBytes);
  std::int64_t spent = 0, read = 0;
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
        read += static_cast<std::int64_t>(d.Width) * d.Height * 4;
        if (spent > budgetBytes || read > budgetBytes) {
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

// Where frames are composed: the logical screen at its own size, or smaller.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Before a frame is drawn: what its disposal needs (`last`: the last
  // frame, nothing follows it). The frame's rectangle is Image's.
  void prepare(GifFileType* gif, int disposal, bool last) {
    disposal_ = last ? DISPOSAL_UNSPECIFIED : disposal;
    fx_ = gif->Image.Left;
    fy_ = gif->Image.Top;
    fw_ = gif->Image.Width;
    fh_ = gif->Image.Height;
    if (disposal_ == DISPOSE_PREVIOUS) save();
    if (disposal_ == DISPOSE_BACKGROUND) prepareClear(fx_, fy_, fw_, fh_);
  }
  // Reads the current frame's pixels and draws the opaque ones.
  virtual bool draw(GifFileType* gif, const ColorMapObject* map, int transparent) = 0;
  // The picture of the canvas as it is; `last`: nothing is drawn on it any more.
  virtual std::shared_ptr<Image> snapshot(bool last) = 0;
  // After the frame's picture is taken: its disposal.
  void dispose() {
    if (disposal_ == DISPOSE_PREVIOUS) restore();
    if (disposal_ == DISPOSE_BACKGROUND) clear(fx_, fy_, fw_, fh_);
  }

 protected:
  virtual void save() = 0;
  virtual void restore() = 0;
  virtual void prepareClear(int, int, int, int) {}
  // The frame's rectangle back to transparent.
  virtual void clear(int fx, int fy, int fw, int fh) = 0;

 private:
  int disposal_ = DISPOSAL_UNSPECIFIED;
  int fx_ = 0, fy_ = 0, fw_ = 0, fh_ = 0;
};

// The screen at its stored size: every frame is read whole, then drawn.
class FullCanvas : public Canvas {
 public:
  FullCanvas(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w) * h, 0) {}
  int width() const override { return w_; }
  int height() const override { return h_; }

  bool draw(GifFileType* gif, const ColorMapObject* map, int transparent) override {
    if (!readRaster(gif, raster_)) return false;
    const int fx = gif->Image.Left, fy = gif->Image.Top;
    const int fw = gif->Image.Width, fh = gif->Image.Height;
    for (int y = 0; y < fh; ++y) {
      const int cy = fy + y;
      if (cy < 0 || cy >= h_) continue;
      for (int x = 0; x < fw; ++x) {
        const int cx = fx + x;
        if (cx < 0 || cx >= w_) continue;
        const int index = raster_[static_cast<std::size_t>(y) * fw + x];
        if (index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        pixels_[static_cast<std::size_t>(cy) * w_ + cx] = pixel::premultiply(c.Red, c.Green, c.Blue, 255);
      }
    }
    return true;
  }

  std::shared_ptr<Image> snapshot(bool last) override {
    return Image::create(w_, h_, last ? std::move(pixels_) : pixels_, true);
  }

 protected:
  void clear(int fx, int fy, int fw, int fh) override {
    for (int y = std::max(fy, 0); y < std::min(fy + fh, h_); ++y)
      for (int x = std::max(fx, 0); x < std::min(fx + fw, w_); ++x) pixels_[static_cast<std::size_t>(y) * w_ + x] = 0;
  }
  void save() override { saved_ = pixels_; }
  void restore() override { pixels_ = saved_; }

 private:
  int w_, h_;
  Image::Pixels pixels_, saved_;
  std::vector<GifPixelType> raster_;
};

// The screen decoded smaller: each frame's rows are averaged into the
// smaller canvas as they are read. An output pixel covers an area of the
// screen; the frame's opaque pixels replace their share of it and its
// transparent ones keep theirs, which is taken to look like the whole
// pixel did (exact where the frame covers the area or what it covers was
// one colour). Memory: the smaller canvas (twice or three times while a
// frame's disposal needs the canvas before it), two rows of sums and one frame
// line (an interlaced frame, whose lines come out of order, is read whole
// as one byte a pixel).
class ReducedCanvas : public Canvas {
 public:
  ReducedCanvas(int screenWidth, int screenHeight, int w, int h)
      : ax_(screenWidth, w),
        ay_(screenHeight, h),
        cellWeight_(static_cast<std::uint64_t>(screenWidth) * static_cast<std::uint64_t>(screenHeight)),
        pixels_(static_cast<std::size_t>(w) * h, 0),
        rowSum_(static_cast<std::size_t>(w) * 4),
        acc_(static_cast<std::size_t>(w) * 8) {}
  int width() const override { return ax_.cells(); }
  int height() const override { return ay_.cells(); }

  bool draw(GifFileType* gif, const ColorMapObject* map, int transparent) override {
    const int fx = gif->Image.Left, fy = gif->Image.Top;
    const int fw = gif->Image.Width, fh = gif->Image.Height;
    // The columns and rows of the frame that lie on the screen.
    const int xEnd = std::min(fx + fw, ax_.source()), yEnd = std::min(fy + fh, ay_.source());
    if (fx < xEnd && fy < yEnd) {
      firstColumn_ = ax_.first(fx);
      endColumn_ = std::min(ax_.first(xEnd - 1) + 2, ax_.cells());
      base_ = ay_.first(fy);
      std::fill(acc_.begin(), acc_.end(), 0);
    }
    auto addRow = [&](int y, const GifPixelType* line) {
      const int cy = fy + y;
      if (cy >= yEnd || fx >= xEnd) return;
      addLine(cy, line, fx, xEnd, map, transparent);
    };
    if (gif->Image.Interlace) {
      if (!readRaster(gif, raster_)) return false;
      for (int y = 0; y < fh; ++y) addRow(y, raster_.data() + static_cast<std::size_t>(y) * fw);
    } else {
      line_.resize(static_cast<std::size_t>(fw));
      for (int y = 0; y < fh; ++y) {
        if (DGifGetLine(gif, line_.data(), fw) != GIF_OK) return false;
        addRow(y, line_.data());
      }
    }
    if (fx < xEnd && fy < yEnd) {
      const int lastRow = std::min(ay_.first(yEnd - 1) + 2, ay_.cells());
      while (base_ < lastRow) flushRow();
    }
    return true;
  }

  std::shared_ptr<Image> snapshot(bool last) override {
    return Image::create(width(), height(), last ? std::move(pixels_) : pixels_, true);
  }

 protected:
  void save() override { saved_ = pixels_; }
  void restore() override { pixels_ = saved_; }
  // The canvas after the frame is cleared away is worked out from the
  // canvas before it was drawn: an output pixel the rectangle covers in
  // part keeps the rest of what it showed before the frame, which the
  // frame's own pixels do not disturb.
  void prepareClear(int fx, int fy, int fw, int fh) override {
    cleared_ = pixels_;
    const std::vector<std::uint32_t> across = ax_.coverage(fx, fx + fw), down = ay_.coverage(fy, fy + fh);
    for (int j = 0; j < height(); ++j) {
      if (down[static_cast<std::size_t>(j)] == 0) continue;
      for (int i = 0; i < width(); ++i) {
        const std::uint64_t covered =
            static_cast<std::uint64_t>(down[static_cast<std::size_t>(j)]) * across[static_cast<std::size_t>(i)];
        if (covered == 0) continue;
        std::uint32_t& word = cleared_[static_cast<std::size_t>(j) * width() + i];
        word = blend(word, cellWeight_ - covered, nullptr);
      }
    }
  }
  void clear(int, int, int, int) override { pixels_ = std::move(cleared_); }

 private:
  // The word kept at `keep` of the cell's weight, plus the sums of what covers
  // the rest (alpha, red, green, blue; none: the rest is clear).
  std::uint32_t blend(std::uint32_t word, std::uint64_t keep, const std::uint64_t* sums) const {
    std::uint32_t result = 0;
    for (int c = 0; c < 4; ++c) {
      const int shift = 24 - 8 * c;
      const std::uint64_t v =
          (((word >> shift) & 0xff) * keep + (sums ? sums[c] : 0) + cellWeight_ / 2) / cellWeight_;
      result |= static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 255)) << shift;
    }
    return result;
  }

  void addLine(int cy, const GifPixelType* line, int fx, int xEnd, const ColorMapObject* map, int transparent) {
    const auto from = static_cast<std::size_t>(firstColumn_) * 4, to = static_cast<std::size_t>(endColumn_) * 4;
    std::fill(rowSum_.begin() + static_cast<std::ptrdiff_t>(from), rowSum_.begin() + static_cast<std::ptrdiff_t>(to), 0);
    for (int cx = fx; cx < xEnd; ++cx) {
      const int index = line[cx - fx];
      if (index == transparent || index >= map->ColorCount) continue;
      const GifColorType& c = map->Colors[index];
      const std::uint32_t ch[4] = {255, c.Red, c.Green, c.Blue};
      ax_.spread(cx, ch, rowSum_.data());
    }
    const int first = ay_.first(cy);
    while (base_ < first) flushRow();
    reduce::addRowSums(ay_, cy, rowSum_, from, to, acc_);
  }

  // Draws the oldest row of sums onto the canvas and moves on. The alpha
  // sum is 255 times the weight the frame's opaque pixels cover.
  void flushRow() {
    const std::size_t n = rowSum_.size();
    if (base_ < height()) {
      for (int i = firstColumn_; i < endColumn_; ++i) {
        const std::uint64_t* sums = &acc_[static_cast<std::size_t>(i) * 4];
        const std::uint64_t covered = sums[0] / 255;
        if (covered == 0) continue;
        std::uint32_t& word = pixels_[static_cast<std::size_t>(base_) * width() + i];
        word = blend(word, cellWeight_ - covered, sums);
      }
    }
    std::copy(acc_.begin() + static_cast<std::ptrdiff_t>(n), acc_.end(), acc_.begin());
    std::fill(acc_.begin() + static_cast<std::ptrdiff_t>(n), acc_.end(), 0);
    ++base_;
  }

  reduce::Axis ax_, ay_;
  std::uint64_t cellWeight_;  // the weight of one output pixel's whole area
  Image::Pixels pixels_, saved_, cleared_;
  std::vector<std::uint32_t> rowSum_;  // one frame line averaged across: 4 channels an output column
  std::vector<std::uint64_t> acc_;     // two output rows being summed
  std::vector<GifPixelType> line_, raster_;
  int firstColumn_ = 0, endColumn_ = 0, base_ = 0;
};

}  // namespace

std::shared_ptr<Image> decodeGIF(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                                 int* error) {
  int frameCount = 0;
  reduce::PixelSize target;
  {
    GifFile survey(data, size);
    GifFileType* gif = survey.get();
    if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0) {
      *error = kImageErrorCorrupt;
      return nullptr;
    }
    // The screen's stored size bounds the work; a screen above the limits
    // is refused before anything is allocated for it. Within them, the
    // frames are composed at the decoded size.
    if (!pixel::storedSizeAllowed(gif->SWidth, gif->SHeight, limits)) {
      *error = kImageErrorTooLarge;
      return nullptr;
    }
    target = reduce::reducedPixelSize(gif->SWidth, gif->SHeight, limits);
    const std::int64_t composed = std::int64_t{target.width} * target.height * 4;
    frameCount = surveyFrames(gif, composed, limits.maxComposedFrameBytes, error);
    if (frameCount == 0) return nullptr;
  }

  GifFile file(data, size);
  GifFileType* gif = file.get();
  if (!gif) {
    *error = kImageErrorCorrupt;
    return nullptr;
  }
  const int W = gif->SWidth, H = gif->SHeight;
  std::unique_ptr<Canvas> canvas;
  if (target.width == W && target.height == H) {
    canvas = std::make_unique<FullCanvas>(W, H);
  } else {
    canvas = std::make_unique<ReducedCanvas>(W, H, target.width, target.height);
  }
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
    const GraphicsControlBlock gcb = state.gcb;
    state.nextImage();
    const bool lastFrame = frames.size() + 1 == static_cast<std::size_t>(frameCount);
    canvas->prepare(gif, gcb.DisposalMode, lastFrame);
    if (!map || !canvas->draw(gif, map, gcb.TransparentColor)) {
      *error = kImageErrorCorrupt;
      return nullptr;
    }
    double delay = gcb.DelayTime / 100.0;
    if (delay < kMinDelay) delay = kDefaultDelay;
    frames.push_back({canvas->snapshot(lastFrame), delay});
    canvas->dispose();
  }
  if (frames.empty()) {
    *error = kImageErrorCorrupt;
    return nullptr;
  }
  const int w = canvas->width(), h = canvas->height();
  auto first = std::make_shared<Image>(*frames.front().image);
  const int count = static_cast<int>(frames.size());
  return first->withFrames(count > 1 ? std::move(frames) : std::vector<ImageFrame>{})
      ->withMetadata({{"Format", "gif"},
                      {"PixelWidth", w},
                      {"PixelHeight", h},
                      {"LoopCount", state.loops},
                      {"FrameCount", count}});
}

}  // namespace pf::gfx::codec
