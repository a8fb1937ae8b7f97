// Pictures that no encoding makes much smaller: 4 x 4 blocks of noise, drawn
// the same for a seed on every run. Shared by the picture tests of the sample
// service and the programs that measure it (bench/sample_service).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace nrtest {

// `width` x `height` pixels in blocks of 4 x 4 of noise; `seed` makes
// pictures distinct.
inline pf::gfx::Image::Pixels blockNoisePixels(int width, int height, std::uint32_t seed) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t state = 2166136261u ^ (seed * 7919u);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(width / 4 + 1));
  for (int y = 0; y < height; ++y) {
    if (y % 4 == 0)
      for (auto& c : row) {
        state = state * 1664525u + 1013904223u;
        c = 0xFF000000u | (state >> 8);
      }
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          row[static_cast<std::size_t>(x / 4)];
  }
  return pixels;
}

// The pixels as a PNG (empty when they cannot be encoded).
inline std::vector<std::uint8_t> pngOfPixels(int width, int height, pf::gfx::Image::Pixels pixels) {
  auto image = pf::gfx::Image::create(width, height, std::move(pixels), false);
  auto png = image ? pf::gfx::encodePNG(*image) : std::nullopt;
  return png ? std::vector<std::uint8_t>(png->begin(), png->end()) : std::vector<std::uint8_t>();
}

// A PNG of blocks of noise (a 4096 x 2048 one is about 2 MiB).
inline std::vector<std::uint8_t> blockNoisePng(int width, int height, std::uint32_t seed) {
  return pngOfPixels(width, height, blockNoisePixels(width, height, seed));
}

}  // namespace nrtest
