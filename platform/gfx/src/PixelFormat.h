#pragma once
// Conversions between the premultiplied 0xAARRGGBB words of pictures and
// straight-alpha bytes, and the size limits every decoder checks.

#include <cstddef>
#include <cstdint>

#include "pf/gfx/ImageCodec.h"

namespace pf::gfx::pixel {

inline std::uint32_t premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return std::uint32_t(a) << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

// Straight-alpha bytes of a premultiplied word.
inline void unpremultiply(std::uint32_t p, std::uint8_t out[4]) {
  std::uint32_t a = p >> 24;
  auto div = [a](std::uint32_t c) -> std::uint8_t {
    if (a == 0) return 0;
    std::uint32_t v = (c * 255 + a / 2) / a;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
  };
  out[0] = div((p >> 16) & 0xff);
  out[1] = div((p >> 8) & 0xff);
  out[2] = div(p & 0xff);
  out[3] = static_cast<std::uint8_t>(a);
}

inline bool sizeAllowed(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

// A stored size a PNG or GIF decoder reads in full: within the absolute
// limits and the given ones for stored pictures.
inline bool storedSizeAllowed(std::int64_t w, std::int64_t h, const ImageDecodeLimits& limits) {
  return sizeAllowed(w, h) && w <= limits.maxSide && h <= limits.maxSide && w * h <= limits.maxStoredPixels;
}

}  // namespace pf::gfx::pixel
