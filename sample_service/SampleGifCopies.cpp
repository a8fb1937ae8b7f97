#include "SampleGifCopies.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "pf/gfx/Image.h"

namespace sample {

GifBlocks gifBlocks(const std::vector<std::uint8_t>& b) {
  GifBlocks blocks;
  if (b.size() < 13 || b[0] != 'G' || b[1] != 'I' || b[2] != 'F') return blocks;
  std::size_t at = 13;
  int colours = 0;
  if (b[10] & 0x80) {
    colours = 1 << ((b[10] & 7) + 1);
    at += 3u * static_cast<unsigned>(colours);
  }
  auto skipSubBlocks = [&]() {
    while (at < b.size() && b[at] != 0) at += 1u + b[at];
    if (at >= b.size()) return false;
    ++at;
    return true;
  };
  int frames = 0;
  while (at < b.size()) {
    const std::uint8_t kind = b[at];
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
      at += 1;
      if (!skipSubBlocks()) break;
      if (++frames == 1) blocks.firstFrameEnd = at;
    } else {
      break;
    }
  }
  return GifBlocks{};
}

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

// One frame's colours and indices: its own colours when they are at most
// `most`, else `most` chosen by giflib's median cut. Clear pixels get index
// `most` when there are any.
struct FrameColours {
  std::vector<GifColorType> colours;
  std::vector<GifPixelType> indices;
  bool anyClear = false;
  int clearIndex = 0;
};

bool frameColours(const pf::gfx::Image& frame, int colours, FrameColours& out) {
  const auto& px = frame.pixels();
  out.anyClear = std::any_of(px.begin(), px.end(), clearInGif);
  const int most = out.anyClear ? colours - 1 : colours;
  out.indices.assign(px.size(), 0);
  // Unpremultiplied colours of the pixels covered.
  auto colourOf = [](std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    auto channel = [&](int shift) {
      const std::uint32_t c = (p >> shift) & 0xFF;
      return static_cast<GifByteType>(a == 0xFF || a == 0 ? c : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    return GifColorType{channel(16), channel(8), channel(0)};
  };
  std::unordered_map<std::uint32_t, int> seen;
  out.colours.clear();
  bool few = true;
  for (std::size_t i = 0; i < px.size() && few; ++i) {
    if (clearInGif(px[i])) continue;
    const GifColorType c = colourOf(px[i]);
    const std::uint32_t key = (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
    auto [it, added] = seen.emplace(key, static_cast<int>(out.colours.size()));
    if (added) {
      if (static_cast<int>(out.colours.size()) == most) {
        few = false;
        break;
      }
      out.colours.push_back(c);
    }
    out.indices[i] = static_cast<GifPixelType>(it->second);
  }
  if (!few) {
    std::vector<GifByteType> red(px.size()), green(px.size()), blue(px.size());
    for (std::size_t i = 0; i < px.size(); ++i) {
      const GifColorType c = colourOf(px[i]);
      red[i] = c.Red, green[i] = c.Green, blue[i] = c.Blue;
    }
    int size = out.anyClear ? colours / 2 : colours;  // a power of two; the clear index after the colours
    out.colours.assign(256, GifColorType{0, 0, 0});
    if (GifQuantizeBuffer(static_cast<unsigned>(frame.pixelWidth()), static_cast<unsigned>(frame.pixelHeight()), &size,
                          red.data(), green.data(), blue.data(), out.indices.data(), out.colours.data()) != GIF_OK)
      return false;
    out.colours.resize(static_cast<std::size_t>(size));
  }
  if (out.anyClear) {
    out.clearIndex = static_cast<int>(out.colours.size());
    out.colours.push_back(GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < px.size(); ++i)
      if (clearInGif(px[i])) out.indices[i] = static_cast<GifPixelType>(out.clearIndex);
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> writeMovingGif(const pf::gfx::Image& picture, int colours,
                                                        std::size_t budget) {
  const auto& frames = picture.frames();
  if (frames.empty()) return std::nullopt;
  int tableColours = 2;  // at least a colour and a clear one
  while (tableColours < std::min(colours, 256)) tableColours *= 2;
  const int width = picture.pixelWidth(), height = picture.pixelHeight();
  GifOutput out;
  out.budget = budget;
  int err = 0;
  GifWriter writer{EGifOpen(&out, appendGifOutput, &err)};
  if (!writer.gif) return std::nullopt;
  EGifSetGifVersion(writer.gif, true);
  if (EGifPutScreenDesc(writer.gif, width, height, 8, 0, nullptr) != GIF_OK) return std::nullopt;
  // Played for ever, as the client plays every GIF.
  static const GifByteType kLoopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopForEver[] = {1, 0, 0};
  if (EGifPutExtensionLeader(writer.gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(writer.gif, sizeof kLoopName, kLoopName) != GIF_OK ||
      EGifPutExtensionBlock(writer.gif, sizeof kLoopForEver, kLoopForEver) != GIF_OK ||
      EGifPutExtensionTrailer(writer.gif) != GIF_OK)
    return std::nullopt;
  FrameColours frameTable;
  for (const pf::gfx::ImageFrame& frame : frames) {
    if (!frame.image || frame.image->pixelWidth() != width || frame.image->pixelHeight() != height) return std::nullopt;
    if (!frameColours(*frame.image, tableColours, frameTable)) return std::nullopt;
    int tableSize = 2;
    while (tableSize < static_cast<int>(frameTable.colours.size())) tableSize *= 2;
    frameTable.colours.resize(static_cast<std::size_t>(tableSize), GifColorType{0, 0, 0});
    MapObject map{GifMakeMapObject(tableSize, frameTable.colours.data())};
    if (!map.map) return std::nullopt;
    // Every frame is whole: one with clear pixels clears the screen after it.
    GraphicsControlBlock control{frameTable.anyClear ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT, false,
                                 std::clamp(static_cast<int>(std::lround(frame.delay * 100)), 0, 65535),
                                 frameTable.anyClear ? frameTable.clearIndex : NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(writer.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
        EGifPutImageDesc(writer.gif, 0, 0, width, height, false, map.map) != GIF_OK ||
        EGifPutLine(writer.gif, frameTable.indices.data(), width * height) != GIF_OK)
      return std::nullopt;
  }
  const int closed = EGifCloseFile(writer.gif, &err);
  writer.gif = nullptr;
  if (closed != GIF_OK) return std::nullopt;
  return std::move(out.bytes);
}

}  // namespace sample
