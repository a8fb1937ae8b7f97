// Sizes from the headers of PNG (IHDR), JPEG (the frame header and the EXIF
// orientation) and GIF (the logical screen), read from the bytes in place.
#include "ImageHeaders.h"

#include <cstring>

#include "PixelFormat.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace pf::gfx {

namespace header {

int exifOrientation(const std::uint8_t* seg, std::size_t size) {
  const std::size_t base = 6;  // after "Exif\0\0"
  if (size < base + 8 || std::memcmp(seg, "Exif\0\0", 6) != 0) return 1;
  const std::uint8_t* t = seg + base;
  std::size_t n = size - base;
  bool le = t[0] == 'I' && t[1] == 'I';
  if (!le && !(t[0] == 'M' && t[1] == 'M')) return 1;
  auto u16 = [&](std::size_t o) -> std::uint32_t {
    return le ? (t[o] | t[o + 1] << 8) : (t[o] << 8 | t[o + 1]);
  };
  auto u32 = [&](std::size_t o) -> std::uint32_t {
    return le ? (u16(o) | u16(o + 2) << 16) : (u16(o) << 16 | u16(o + 2));
  };
  std::uint32_t ifd = u32(4);
  if (ifd > n || n - ifd < 2) return 1;
  std::uint32_t count = u16(ifd);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t e = ifd + 2 + std::size_t(i) * 12;
    if (e + 12 > n) break;
    if (u16(e) == 0x0112 && u16(e + 2) == 3) {
      std::uint32_t v = u16(e + 8);
      return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
    }
  }
  return 1;
}

}  // namespace header

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Width and height of the IHDR chunk that must follow the signature.
bool pngSize(const std::uint8_t* d, std::size_t n, std::int64_t& w, std::int64_t& h) {
  if (n < 8 + 8 + 13 || bigEndian32(d + 8) < 13 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
  w = bigEndian32(d + 16);
  h = bigEndian32(d + 20);
  return true;
}

bool gifSize(const std::uint8_t* d, std::size_t n, std::int64_t& w, std::int64_t& h) {
  if (n < 10) return false;
  w = d[6] | d[7] << 8;
  h = d[8] | d[9] << 8;
  return true;
}

// A frame marker: SOF0-3, 5-7, 9-11, 13-15 (C4 is DHT, C8 reserved, CC DAC).
bool isFrameMarker(std::uint8_t m) { return m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc; }

// Walks the segments up to the first scan: the frame header's sizes and the
// orientation of the first EXIF segment.
bool jpegSize(const std::uint8_t* d, std::size_t n, std::int64_t& w, std::int64_t& h, int& orientation) {
  std::size_t pos = 2;
  bool haveFrame = false;
  bool haveExif = false;
  orientation = 1;
  while (pos + 2 <= n) {
    if (d[pos] != 0xff) {  // stray bytes between segments are passed over, as the decoder does
      ++pos;
      continue;
    }
    std::uint8_t marker = d[pos + 1];
    if (marker == 0xff) {  // fill byte
      ++pos;
      continue;
    }
    pos += 2;
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) continue;  // no length
    if (marker == 0xd9 || marker == 0xda) return haveFrame;                // end of image, start of scan
    if (pos + 2 > n) return false;
    const std::size_t length = std::size_t(d[pos]) << 8 | d[pos + 1];
    if (length < 2 || length > n - pos) return false;
    const std::uint8_t* body = d + pos + 2;
    const std::size_t bodySize = length - 2;
    if (isFrameMarker(marker) && !haveFrame) {
      if (bodySize < 6) return false;
      h = body[1] << 8 | body[2];
      w = body[3] << 8 | body[4];
      haveFrame = true;
    } else if (marker == 0xe1 && !haveExif && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0) {
      orientation = header::exifOrientation(body, bodySize);
      haveExif = true;
    }
    pos += length;
  }
  return false;
}

}  // namespace

Size ImageInfo::size() const {
  switch (orientation) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
      return {double(pixelHeight), double(pixelWidth)};
    default:
      return {double(pixelWidth), double(pixelHeight)};
  }
}

std::optional<ImageInfo> readImageInfo(const std::uint8_t* data, std::size_t size, int* error) {
  int local = kImageOK;
  int* err = error ? error : &local;
  *err = kImageOK;
  const ImageFormat format = data ? sniffImageFormat(data, size) : ImageFormat::Unknown;
  std::int64_t w = 0, h = 0;
  int orientation = 1;
  bool read = false;
  switch (format) {
    case ImageFormat::PNG:
      read = pngSize(data, size, w, h);
      break;
    case ImageFormat::JPEG:
      read = jpegSize(data, size, w, h, orientation);
      break;
    case ImageFormat::GIF:
      read = gifSize(data, size, w, h);
      break;
    case ImageFormat::Unknown:
      *err = kImageErrorUnknownFormat;
      return std::nullopt;
  }
  if (!read || w <= 0 || h <= 0) {
    *err = kImageErrorCorrupt;
    return std::nullopt;
  }
  if (!pixel::sizeAllowed(w, h)) {
    *err = kImageErrorTooLarge;
    return std::nullopt;
  }
  ImageInfo info;
  info.format = format;
  info.pixelWidth = static_cast<int>(w);
  info.pixelHeight = static_cast<int>(h);
  info.orientation = static_cast<ImageOrientation>(orientation - 1);
  return info;
}

}  // namespace pf::gfx
