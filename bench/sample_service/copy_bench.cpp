// Copies of an uploaded picture as the sample service makes them: a 4096 x
// 2048 PNG of 4 x 4 blocks of noise (about 2 MiB, the largest picture an
// upload may be) and a smooth one of the same size, each made at the full
// view's 2000 and at a thumbnail's 150; "copy_bytes" is what the store keeps
// of the copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "BlockNoisePicture.h"
#include "CostlyPictures.h"
#include "SamplePictures.h"
#include "SampleUploads.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encoded(int width, int height, bool noise) {
  if (noise) return nrtest::blockNoisePng(width, height, 0);
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          0xFF000000u | (static_cast<std::uint32_t>(x * 255 / width) << 16) |
          (static_cast<std::uint32_t>(y * 255 / height) << 8) | 0x60u;
  return nrtest::pngOfPixels(width, height, std::move(pixels));
}

const Bytes& picture(bool noise) {
  static const Bytes noisy = encoded(4096, 2048, true);
  static const Bytes smooth = encoded(4096, 2048, false);
  return noise ? noisy : smooth;
}

// Makes the copy of `source` at `size` once an iteration; counts both sizes.
void timeCopies(benchmark::State& state, const Bytes& source, int size) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto copy = sample::pictureAtSize(source, size);
    bytes = copy.size();
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["source_bytes"] = static_cast<double>(source.size());
  state.counters["copy_bytes"] = static_cast<double>(bytes);
}

void BM_MakeCopy(benchmark::State& state) {
  const bool noise = state.range(0) != 0;
  const int size = static_cast<int>(state.range(1));
  const Bytes& source = picture(noise);
  timeCopies(state, source, size);
}
BENCHMARK(BM_MakeCopy)
    ->ArgNames({"noise", "size"})
    ->Args({1, 2000})
    ->Args({1, 150})
    ->Args({0, 2000})
    ->Args({0, 150})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);

// Copies that cost more than their size says unless found out first: 2048 x
// 1024 pictures of blocks of noise as a JPEG of quality 30 (baseline,
// progressive, arithmetic-coded), a PNG of one bit of grey, and a GIF of
// noise of two frames, and moving GIFs of stripes (640 x 400 of 20 frames,
// 400 x 2 of 10,000), each at the full view's 2000, the middle size's 460,
// the detail's 320 and a face's 50.
const Bytes& costly(int kind) {
  static const Bytes pictures[] = {
      nrtest::blockNoiseJpeg(2048, 1024, 1, 30),
      nrtest::blockNoiseJpeg(2048, 1024, 2, 30, nrtest::JpegCoding::Progressive),
      nrtest::blockNoiseJpeg(2048, 1024, 3, 30, nrtest::JpegCoding::Arithmetic),
      nrtest::oneBitNoisePng(2048, 1024, 4),
      nrtest::noiseGif(2048, 1024, 2, 5),
      nrtest::stripesGif(640, 400, 20),
      nrtest::stripesGif(400, 2, 10000),
  };
  return pictures[kind];
}

void BM_CostlyCopy(benchmark::State& state) {
  const Bytes& source = costly(static_cast<int>(state.range(0)));
  const int size = static_cast<int>(state.range(1));
  timeCopies(state, source, size);
}
BENCHMARK(BM_CostlyCopy)
    ->ArgNames({"jpeg0_prog1_arith2_bit3_gif4_moving5_frames6", "size"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {2000, 460, 320, 50}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);

// The check an upload passes (its sides and end read, then decoded at a
// small size), for the noise PNG, a JPEG of the smooth one and a small PNG; and the
// reading of the header alone (what a second reading of it costs).
const Bytes& checked(int kind) {
  static const Bytes png = picture(true);
  static const Bytes jpeg = [] {
    auto image = pf::gfx::decodeImage(picture(false).data(), picture(false).size());
    auto encoded = pf::gfx::encodeJPEG(*image, 0.85);
    return Bytes(encoded->begin(), encoded->end());
  }();
  static const Bytes small = encoded(200, 150, true);
  return kind == 0 ? png : kind == 1 ? jpeg : small;
}

void BM_CheckUpload(benchmark::State& state) {
  const Bytes& bytes = checked(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto refused = sample::checkUploadedPicture(bytes);
    if (refused) state.SkipWithError("refused");
    benchmark::DoNotOptimize(refused);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_CheckUpload)->ArgName("png0_jpeg1_small2")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReadHeader(benchmark::State& state) {
  const Bytes& bytes = checked(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(pf::gfx::readImageInfo(bytes.data(), bytes.size()));
}
BENCHMARK(BM_ReadHeader)->ArgName("png0_jpeg1_small2")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
