/*
 * Keeps just the top byte of each 32-bit pixel: it is copied to a packed plane, averaged along
 * rows and then columns, and written back with the low 24 bits zero, so the bitmap's colour is
 * lost.
 */
#include "ShadowBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pf::gfx {

namespace {

void boxPass(std::vector<std::uint8_t>& a, std::vector<std::uint8_t>& tmp, int w, int h, int r, bool horizontal) {
  int len = horizontal ? w : h, lines = horizontal ? h : w;
  int window = 2 * r + 1;
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> std::uint8_t& {
      return horizontal ? a[static_cast<std::size_t>(l) * w + i] : a[static_cast<std::size_t>(i) * w + l];
    };
    std::uint32_t sum = 0;
    for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < len) ? at(i) : 0;
    for (int i = 0; i < len; ++i) {
      tmp[i] = static_cast<std::uint8_t>((sum + window / 2) / window);
      int out = i - r, in = i + r + 1;
      if (out >= 0) sum -= at(out);
      if (in < len) sum += at(in);
    }
    for (int i = 0; i < len; ++i) at(i) = tmp[i];
  }
}

}  // namespace

void blurAlpha(unsigned char* data, int width, int height, int stride, double blur) {
  std::vector<std::uint8_t> a(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t p;
      std::memcpy(&p, data + static_cast<std::size_t>(y) * stride + x * 4, 4);
      a[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(p >> 24);
    }
  // A shadow's blur is about twice the Gaussian's standard deviation; three
  // box passes of radius r spread like a Gaussian of sigma r.
  int r = static_cast<int>(std::lround(blur / 2));
  // A blur below 1 rounds to radius 0 and skips the averaging, though the colour is still cleared.
  if (r > 0) {
    std::vector<std::uint8_t> tmp(std::max(width, height));
    for (int pass = 0; pass < 3; ++pass) {
      boxPass(a, tmp, width, height, r, true);
      boxPass(a, tmp, width, height, r, false);
    }
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = std::uint32_t(a[static_cast<std::size_t>(y) * width + x]) << 24;
      std::memcpy(data + static_cast<std::size_t>(y) * stride + x * 4, &p, 4);
    }
}

}  // namespace pf::gfx
