#include "SampleUploads.h"

#include <algorithm>

#include "SamplePictures.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/JpegCheck.h"

namespace sample {

namespace {

struct HeaderSizes {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t frames = 1;  // GIF image blocks; 1 for the others
  int scans = 0;            // JPEG scans
  bool complete = false;    // the file runs to the marker that ends it
  // The most bytes a row of pixels takes as stored (a PNG's unfiltered row
  // and its filter byte; a JPEG's or GIF's at its worst coding), in eighths
  // of a byte a pixel, and the rows that carry a byte of their own (a PNG's
  // filter bytes, twice over when interlaced).
  std::int64_t eighthsPerPixel = 0;
  std::int64_t bytesPerRow = 0;
  // A GIF's own structure, which its pixels' coding does not count: the
  // screen and its colours, each frame's descriptor, colours, code size,
  // first and last codes and one graphic control, and the trailer.
  std::int64_t structureBytes = 0;
};

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8); }

// PNG: the first chunk is IHDR with the width and height, and the chunks
// run whole, one after another, to the IEND that ends the file.
std::optional<HeaderSizes> pngSizes(const std::vector<std::uint8_t>& b) {
  if (b.size() < 33 || be32(&b[8]) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R')
    return std::nullopt;
  HeaderSizes s{be32(&b[16]), be32(&b[20]), 1, 0};
  // Samples a pixel by colour type (grey, RGB, palette, grey and alpha, RGBA), of `depth` bits each.
  const std::uint8_t depth = b[24], type = b[25];
  const int samples = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : type == 6 ? 4 : 0;
  if (samples == 0 || depth == 0 || depth > 16) return std::nullopt;
  s.eighthsPerPixel = samples * depth;
  s.bytesPerRow = b[28] ? 2 : 1;  // Adam7 passes: at most twice the rows
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const std::size_t length = be32(&b[at]);
    if (length > b.size() - at - 12) break;  // cut off inside the chunk
    if (b[at + 4] == 'I' && b[at + 5] == 'E' && b[at + 6] == 'N' && b[at + 7] == 'D') {
      s.complete = true;
      break;
    }
    at += 12 + length;
  }
  return s;
}

// Bytes a GIF frame takes besides its pixels' codes and colours: the first
// sub-block's length, the clear and end codes at 12 bits, the terminator;
// and a graphic control extension (its label, length, four bytes, end).
constexpr std::int64_t kGifFrameCodeBytes = 1 + 3 + 1;
constexpr std::int64_t kGifControlBytes = 8;

// GIF: the screen, and every image block counted by walking the blocks to
// the trailer that ends the file.
std::optional<HeaderSizes> gifSizes(const std::vector<std::uint8_t>& b) {
  if (b.size() < 13) return std::nullopt;
  HeaderSizes s{le16(&b[6]), le16(&b[8]), 0, 0};
  s.eighthsPerPixel = 12 + 1;  // codes of 12 bits at most, and the sub-blocks' lengths
  std::size_t at = 13;
  if (b[10] & 0x80) at += 3u * (1u << ((b[10] & 7) + 1));
  s.structureBytes = static_cast<std::int64_t>(at) + 1;  // the screen, its colours and the trailer
  std::int64_t controls = 0;  // graphic control extensions
  auto skipSubBlocks = [&]() {
    while (at < b.size() && b[at] != 0) at += 1u + b[at];
    if (at >= b.size()) return false;
    ++at;
    return true;
  };
  while (at < b.size()) {
    const std::uint8_t kind = b[at];
    if (kind == 0x3B) {  // the trailer
      s.complete = true;
      break;
    }
    if (kind == 0x21) {        // an extension: label, then sub-blocks
      if (at + 1 < b.size() && b[at + 1] == 0xF9) ++controls;
      at += 2;
      if (!skipSubBlocks()) return std::nullopt;
    } else if (kind == 0x2C) {  // an image: descriptor, colours, code size, data
      if (at + 10 > b.size()) return std::nullopt;
      const std::uint8_t flags = b[at + 9];
      const std::size_t start = at;
      at += 10;
      if (flags & 0x80) at += 3u * (1u << ((flags & 7) + 1));
      at += 1;
      // The descriptor, its colours and code size, and the data's first
      // length, clear and end codes and terminator.
      s.structureBytes += static_cast<std::int64_t>(at - start) + kGifFrameCodeBytes;
      if (!skipSubBlocks()) return std::nullopt;
      ++s.frames;
    } else {
      return std::nullopt;
    }
  }
  if (s.frames == 0) return std::nullopt;
  // One graphic control a frame is part of the animation; more carry nothing.
  s.structureBytes += kGifControlBytes * std::min(controls, s.frames);
  return s;
}

// JPEG: the first frame header's sizes (the one a decoder reads) and the
// number of scans, walking the markers and the entropy-coded data between
// them to the end-of-image marker. (A decoder takes a file cut off as ended
// there, with grey in place of what is missing; the service does not keep
// such a file.)
std::optional<HeaderSizes> jpegSizes(const std::vector<std::uint8_t>& b) {
  HeaderSizes s{0, 0, 1, 0};
  bool frameRead = false;
  std::size_t at = 2;
  while (at + 2 <= b.size()) {
    if (b[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD9) {  // end of image
      s.complete = true;
      break;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (at + 4 > b.size()) return std::nullopt;
    const std::size_t length = be16(&b[at + 2]);
    if (length < 2 || at + 2 + length > b.size()) return std::nullopt;
    const bool frame = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && !frameRead) {
      if (length < 8) return std::nullopt;  // precision, sides and components
      s.height = be16(&b[at + 5]);
      s.width = be16(&b[at + 7]);
      // Each component's sample, coded at its worst (noise at the best
      // quality takes about two bytes), whatever the sampling.
      s.eighthsPerPixel = 8 * 3 * std::max<std::int64_t>(1, b[at + 9]);
      frameRead = true;
    }
    at += 2 + length;
    if (marker == 0xDA) {  // a scan: its data runs to the next marker other than a restart
      ++s.scans;
      while (at + 1 < b.size() && !(b[at] == 0xFF && b[at + 1] != 0x00 && !(b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7)))
        ++at;
    }
  }
  if (s.width == 0 || s.height == 0 || s.scans == 0) return std::nullopt;
  return s;
}

// The check decodes a picture at this many pixels at most (a JPEG at an
// eighth of its size): every byte is read and checked as a whole decode
// reads it, but what one check holds is a few rows, not the picture, so
// checks run side by side without holding each other up.
constexpr std::int64_t kCheckPixels = 64 * 64;

// Besides its pixels a picture carries a little more: tables, palettes,
// a profile of its colours, the camera's notes. A file past its pixels'
// worst coding and this holds something else, which would be served
// whole at every size it fits.
constexpr std::int64_t kBesidesPixels = 128 * 1024;

// Whether the bytes can be the picture the header says: no more than its
// pixels at their worst coding, a GIF's structure (each frame's own colours
// counted as it declares them) and what a picture carries besides, once for
// the whole file (comments, profiles, notes), however many frames it has.
bool fitsItsPixels(std::size_t bytes, const HeaderSizes& s) {
  const std::int64_t rowBytes = (s.width * s.eighthsPerPixel + 7) / 8 + s.bytesPerRow;
  const std::int64_t pixelBytes = rowBytes * s.height * s.frames;
  // Compressed data larger than what it holds (stored blocks, chunk heads,
  // noise under fixed codes) stays within an eighth more.
  return static_cast<std::int64_t>(bytes) <= pixelBytes + pixelBytes / 8 + kBesidesPixels + s.structureBytes;
}

}  // namespace

std::optional<std::string> checkUploadedPicture(const std::vector<std::uint8_t>& bytes, const UploadLimits& limits) {
  if (bytes.empty()) return "图片无效：没有图片数据";
  if (bytes.size() > limits.maxBytes) return kPictureTooLarge;
  const auto format = pf::gfx::sniffImageFormat(bytes.data(), bytes.size());
  std::optional<HeaderSizes> sizes;
  switch (format) {
    case pf::gfx::ImageFormat::PNG: sizes = pngSizes(bytes); break;
    case pf::gfx::ImageFormat::JPEG: sizes = jpegSizes(bytes); break;
    case pf::gfx::ImageFormat::GIF: sizes = gifSizes(bytes); break;
    default: return "图片无效：不是 PNG、JPEG 或 GIF 图片";
  }
  if (!sizes || sizes->width <= 0 || sizes->height <= 0) return "图片无效：图片不完整或已损坏";
  if (sizes->width > limits.maxSide || sizes->height > limits.maxSide ||
      sizes->width * sizes->height * sizes->frames > limits.maxPixels)
    return "图片无效：图片尺寸过大";
  if (!sizes->complete || (format == pf::gfx::ImageFormat::JPEG && sizes->scans > limits.maxJpegScans) ||
      !fitsItsPixels(bytes.size(), *sizes))
    return "图片无效：图片不完整或已损坏";
  // The sides read above are the stored ones a decoder reads: the header is
  // not read again before the decode.
  // Every byte is decoded; a JPEG that needed mending (its data ending
  // before the picture is whole, or running on past it) is not the
  // picture its header says.
  // A GIF's frames are each kept as decoded until the last: their pixels
  // together stay within the check's (a GIF of 2,048 frames held 32 MiB).
  const pf::gfx::ImageDecodeLimits decode = copyDecodeLimits(format, static_cast<int>(sizes->width),
                                                             static_cast<int>(sizes->height), 0,
                                                             std::max<std::int64_t>(1, kCheckPixels / sizes->frames));
  const bool decodes = format == pf::gfx::ImageFormat::JPEG
                           ? pf::gfx::jpegDecodesUnmended(bytes.data(), bytes.size(), decode)
                           : pf::gfx::decodeImage(bytes.data(), bytes.size(), decode) != nullptr;
  if (!decodes) return "图片无效：图片不完整或已损坏";
  return std::nullopt;
}

}  // namespace sample
