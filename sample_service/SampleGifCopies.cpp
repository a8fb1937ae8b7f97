/*
 * Walks a GIF's blocks by their lengths, cuts a GIF after its first frame and writes decoded
 * frames out as a looping GIF. The walk's result is what the cut relies on, so both must be given
 * the same bytes. The writer first goes over all the frames to settle one colour table, then turns
 * each pixel into an index of that table and hands the frames to giflib. Its output gathers in
 * memory through a callback that refuses bytes past the budget.
 */
#include "SampleGifCopies.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "pf/gfx/Image.h"

namespace sample {

GifBlocks gifBlocks(const std::vector<std::uint8_t>& b) {
  GifBlocks blocks;
  // 13 bytes are the signature and the screen descriptor; byte 10 holds the flags of the screen's
  // table. Flags 0xF7 give 1 << 8 = 256 colours, so the blocks start at 13 + 768 = 781.
  if (b.size() < 13 || b[0] != 'G' || b[1] != 'I' || b[2] != 'F') return blocks;
  std::size_t at = 13;
  int colours = 0;
  if (b[10] & 0x80) {
    colours = 1 << ((b[10] & 7) + 1);
    at += 3u * static_cast<unsigned>(colours);
  }
  // Sub-blocks are a length byte and that many bytes, ended by a zero length. A length may carry
  // `at` past the end, so it is tested again before the terminator is stepped over.
  auto skipSubBlocks = [&]() {
    while (at < b.size() && b[at] != 0) at += 1u + b[at];
    if (at >= b.size()) return false;
    ++at;
    return true;
  };
  int frames = 0;
  while (at < b.size()) {
    const std::uint8_t kind = b[at];
    // Counts are handed out only here, at the trailer; a walk that breaks off earlier returns an
    // empty GifBlocks.
    if (kind == 0x3B) {
      blocks.frames = frames;
      blocks.colours = colours;
      return blocks;
    }
    if (kind == 0x21) {
      at += 2;
      if (!skipSubBlocks()) break;
    } else if (kind == 0x2C) {
      if (at + 10 > b.size()) break;
      const std::uint8_t flags = b[at + 9];
      at += 10;
      if (flags & 0x80) {
        colours = std::max(colours, 1 << ((flags & 7) + 1));
        at += 3u * (1u << ((flags & 7) + 1));
      }
      // The byte before the image's sub-blocks is the LZW code size.
      at += 1;
      if (!skipSubBlocks()) break;
      if (++frames == 1) blocks.firstFrameEnd = at;
    } else {
      break;
    }
  }
  return GifBlocks{};
}

// Keeps everything before the first frame too, so the screen's table and any extensions ahead of
// it stay; the added 0x3B is the trailer the cut took off.
std::vector<std::uint8_t> firstFrameOf(const std::vector<std::uint8_t>& bytes, const GifBlocks& blocks) {
  if (blocks.frames == 0 || blocks.firstFrameEnd > bytes.size()) return {};
  std::vector<std::uint8_t> first(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(blocks.firstFrameEnd));
  first.push_back(0x3B);
  return first;
}

namespace {

struct GifOutput {
  std::vector<std::uint8_t> bytes;
  std::size_t budget = 0;
};

int appendGifOutput(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<GifOutput*>(gif->UserData);
  // Reaching the budget is already too much: with a budget of 100, a total of 99 bytes is taken
  // and one of 100 is not.
  if (out->bytes.size() + static_cast<std::size_t>(length) >= out->budget) return 0;  // over: the writer stops
  out->bytes.insert(out->bytes.end(), data, data + length);
  return length;
}

struct GifWriter {
  GifFileType* gif = nullptr;
  ~GifWriter() {
    int err = 0;
    if (gif) EGifCloseFile(gif, &err);
  }
};

struct MapObject {
  ColorMapObject* map = nullptr;
  ~MapObject() { GifFreeMapObject(map); }
};

// A pixel below half cover is clear in a GIF.
bool clearInGif(std::uint32_t p) { return (p >> 24) < 0x80; }

// The colour a pixel covers, not premultiplied, as 0xRRGGBB.
std::uint32_t colourOfPixel(std::uint32_t p) {
  // Dividing by the cover undoes the premultiplying, with a / 2 added to round: a channel of 64 at
  // cover 128 gives (16320 + 64) / 128 = 128. The cap at 255 holds a channel that is greater than
  // its cover.
  const std::uint32_t a = p >> 24;
  if (a == 0xFF || a == 0) return p & 0xFFFFFF;
  std::uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8)
    out |= std::min<std::uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
  return out;
}

// One table of colours for every frame, so that each frame costs its pixels
// and no more: the frames' own colours when they are at most `most`, else
// `most` chosen by giflib's median cut from a sample of every frame's
// pixels, each pixel then given the nearest of them (looked up by its
// colour at five bits a channel, each such colour's nearest found once).
class SharedColours {
 public:
  SharedColours(const std::vector<pf::gfx::ImageFrame>& frames, int most) {
    std::size_t pixels = 0;
    for (const auto& frame : frames) pixels += frame.image->pixels().size();
    for (const auto& frame : frames) {
      for (std::uint32_t p : frame.image->pixels()) {
        if (clearInGif(p)) {
          anyClear_ = true;
          continue;
        }
        // The pass goes on after the exact table is given up, since a later frame may still have
        // the first clear pixel.
        if (!exact_) continue;
        const std::uint32_t c = colourOfPixel(p);
        if (exactIndex_.count(c)) continue;
        if (static_cast<int>(colours_.size()) == most) {
          exact_ = false;
          continue;
        }
        exactIndex_.emplace(c, static_cast<int>(colours_.size()));
        colours_.push_back(GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                        static_cast<GifByteType>(c)});
      }
    }
    if (exact_) return;
    exactIndex_.clear();
    constexpr std::size_t kSamples = 65536;
    // 400000 pixels give a step of 6. The count runs on across frames and over clear pixels, so
    // the samples are spread over the whole picture.
    const std::size_t step = std::max<std::size_t>(1, pixels / kSamples);
    std::vector<GifByteType> red, green, blue;
    std::size_t at = 0;
    for (const auto& frame : frames)
      for (std::uint32_t p : frame.image->pixels())
        if (at++ % step == 0 && !clearInGif(p)) {
          const std::uint32_t c = colourOfPixel(p);
          red.push_back(static_cast<GifByteType>(c >> 16));
          green.push_back(static_cast<GifByteType>(c >> 8));
          blue.push_back(static_cast<GifByteType>(c));
        }
    std::vector<GifByteType> sampled(red.size());
    int size = most;
    // giflib fills the table in place and writes back through `size` how many colours it made,
    // hence the resize after it. With no opaque sample, or on failure, one entry is kept so that
    // the search for a nearest colour has something to find.
    colours_.assign(256, GifColorType{0, 0, 0});
    if (red.empty() || GifQuantizeBuffer(static_cast<unsigned>(red.size()), 1, &size, red.data(), green.data(),
                                         blue.data(), sampled.data(), colours_.data()) != GIF_OK)
      size = 1;
    colours_.resize(static_cast<std::size_t>(std::clamp(size, 1, most)));
    nearest_.assign(1u << 15, -1);
  }

  bool anyClear() const { return anyClear_; }
  // The colours, and the clear one after them when a frame has clear pixels.
  const std::vector<GifColorType>& colours() const { return colours_; }
  int clearIndex() const { return static_cast<int>(colours_.size()); }

  // Must be given pixels of the frames the table was built from: with an exact table, a colour not
  // met there makes at() throw.
  GifPixelType indexOf(std::uint32_t pixel) {
    if (clearInGif(pixel)) return static_cast<GifPixelType>(clearIndex());
    const std::uint32_t c = colourOfPixel(pixel);
    if (exact_) return static_cast<GifPixelType>(exactIndex_.at(c));
    // The top five bits of each channel side by side: 0xFF8040 gives 31, 16 and 8, so key 0x7E08.
    const std::uint32_t key = ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
    int& index = nearest_[key];
    if (index < 0) {
      // Measured from the middle of the five-bit cell (0xFC, 0x84, 0x44 for that colour), so the
      // answer kept for the cell does not depend on which of its pixels came first.
      const int r = static_cast<int>((c >> 16) & 0xF8) | 4, g = static_cast<int>((c >> 8) & 0xF8) | 4,
                b = static_cast<int>(c & 0xF8) | 4;
      int best = 0, bestDistance = 1 << 30;
      for (std::size_t i = 0; i < colours_.size(); ++i) {
        const int dr = r - colours_[i].Red, dg = g - colours_[i].Green, db = b - colours_[i].Blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) best = static_cast<int>(i), bestDistance = d;
      }
      index = best;
    }
    return static_cast<GifPixelType>(index);
  }

 private:
  bool exact_ = true;
  bool anyClear_ = false;
  std::vector<GifColorType> colours_;
  std::unordered_map<std::uint32_t, int> exactIndex_;
  std::vector<int> nearest_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> writeMovingGif(const pf::gfx::Image& picture, int colours,
                                                        std::size_t budget) {
  const auto& frames = picture.frames();
  if (frames.empty()) return std::nullopt;
  const int width = picture.pixelWidth(), height = picture.pixelHeight();
  // One index buffer of width * height is written for each frame at position 0, 0, so a frame of
  // another size cannot be taken.
  for (const auto& frame : frames)
    if (!frame.image || frame.image->pixelWidth() != width || frame.image->pixelHeight() != height)
      return std::nullopt;
  // 100 colours become 128; when a frame has clear pixels, 127 are left for colours and the last
  // index is the clear one.
  int tableColours = 2;  // a power of two, at least a colour and a clear one
  while (tableColours < std::min(colours, 256)) tableColours *= 2;
  const bool anyClear = std::any_of(frames.begin(), frames.end(), [](const pf::gfx::ImageFrame& f) {
    return std::any_of(f.image->pixels().begin(), f.image->pixels().end(), clearInGif);
  });
  SharedColours shared(frames, anyClear ? tableColours - 1 : tableColours);
  std::vector<GifColorType> table = shared.colours();
  if (shared.anyClear()) table.push_back(GifColorType{0, 0, 0});
  // giflib makes tables only of a power of two: five colours and a clear one are padded with black
  // to 8.
  int tableSize = 2;
  while (tableSize < static_cast<int>(table.size())) tableSize *= 2;
  table.resize(static_cast<std::size_t>(tableSize), GifColorType{0, 0, 0});
  MapObject map{GifMakeMapObject(tableSize, table.data())};
  if (!map.map) return std::nullopt;

  // Declared before the writer, so destroyed after it: on an early return the writer's closing
  // still calls back into this buffer.
  GifOutput out;
  out.budget = budget;
  int err = 0;
  GifWriter writer{EGifOpen(&out, appendGifOutput, &err)};
  if (!writer.gif) return std::nullopt;
  // Has to come before the screen descriptor, as the header with the version is written along with
  // it.
  EGifSetGifVersion(writer.gif, true);
  if (EGifPutScreenDesc(writer.gif, width, height, 8, 0, map.map) != GIF_OK) return std::nullopt;
  // Played for ever, as the client plays every GIF.
  static const GifByteType kLoopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopForEver[] = {1, 0, 0};
  if (EGifPutExtensionLeader(writer.gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(writer.gif, sizeof kLoopName, kLoopName) != GIF_OK ||
      EGifPutExtensionBlock(writer.gif, sizeof kLoopForEver, kLoopForEver) != GIF_OK ||
      EGifPutExtensionTrailer(writer.gif) != GIF_OK)
    return std::nullopt;
  std::vector<GifPixelType> indices;
  for (const pf::gfx::ImageFrame& frame : frames) {
    const auto& px = frame.image->pixels();
    indices.resize(px.size());
    bool frameClear = false;
    for (std::size_t i = 0; i < px.size(); ++i) {
      indices[i] = shared.indexOf(px[i]);
      frameClear = frameClear || clearInGif(px[i]);
    }
    // Every frame is whole: one with clear pixels clears the screen after it.
    GraphicsControlBlock control{frameClear ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT, false,
                                 std::clamp(static_cast<int>(std::lround(frame.delay * 100)), 0, 65535),
                                 frameClear ? shared.clearIndex() : NO_TRANSPARENT_COLOR};
    // The delay was turned from seconds to hundredths, 0.1 becoming 10, and held to the 16 bits
    // the extension has for it.
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(writer.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
        EGifPutImageDesc(writer.gif, 0, 0, width, height, false, nullptr) != GIF_OK ||
        EGifPutLine(writer.gif, indices.data(), width * height) != GIF_OK)
      return std::nullopt;
  }
  // Closing writes the trailer, which can also fail on the budget, so the bytes are whole only
  // after it. The pointer is then cleared to keep the destructor from closing again.
  const int closed = EGifCloseFile(writer.gif, &err);
  writer.gif = nullptr;
  if (closed != GIF_OK) return std::nullopt;
  return std::move(out.bytes);
}

}  // namespace sample
