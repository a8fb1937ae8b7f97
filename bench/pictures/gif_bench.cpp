// GIF playback figures (see docs/PERFORMANCE.md).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "GifWriter.h"
#include "JoloGifState.h"
#include "pf/core/MainThread.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/Geometry.h"
#include "pf/ui/ImageView.h"
#include "pictures/JoloGifDecodeManager.h"
#include "pictures/NRGifManager.h"
#include "pictures/NRNewGifDecoder.h"

using namespace picturestest;

namespace {

// Frames of a moving square over a patterned background, each with its own rectangle.
std::string writeAnimation(const std::string& name, int w, int h, int frames) {
  // Writes the file to the temporary folder and returns its path. The count includes the full-size
  // first frame, so 200 frames mean one background and 199 squares. Callers use different names,
  // so no benchmark overwrites another's file.
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  GifSpec s{w, h, testPalette(), {}};
  GifFrameSpec first;
  first.width = w;
  first.height = h;
  // Gives palette indexes 0 to 7 that shift from row to row. With a width of 200, pixel 1407 gives
  // (201 + 7) % 8 = 0.
  for (int i = 0; i < w * h; ++i) first.indices.push_back(std::uint8_t((i / 7 + i / w) % 8));
  s.frames.push_back(first);
  for (int f = 1; f < frames; ++f) {
    // The square's side is a quarter of the shorter edge, and the remainders keep it inside the
    // picture. For 200 by 150 the side is 37 and x stays below 163, so the right edge reaches 199
    // at most; frame 33 wraps to x = 165 % 163 = 2.
    const int side = std::min(w, h) / 4;
    auto frame = solidFrame((f * 5) % (w - side), (f * 3) % (h - side), side, side, std::uint8_t(1 + f % 4), 1, 4);
    s.frames.push_back(frame);
  }
  writeGif(path, s);
  return path;
}

// Reads the file in binary mode; one that can't be opened gives an empty vector.
std::vector<std::uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_GifManager200Frames(benchmark::State& state) {
  pf::core::markMainThread();
  const std::string path = writeAnimation("bench200.gif", 200, 150, 200);
  auto root = std::make_shared<pf::ui::View>(pf::gfx::Rect(0, 0, 300, 300));
  auto manager = NRGifManager::shareInstance();
  for (auto _ : state) {
    // A new view in each round starts without frames from the round before.
    auto view = std::make_shared<pf::ui::ImageView>(pf::gfx::Rect(0, 0, 200, 150));
    root->addSubview(view);
    // The call may return before the frames are ready, so the loop below keeps the run loop
    // turning until the manager has no decoder for this path. The wait is part of the measured
    // time, with a grain of half a millisecond.
    manager->decodeGif(view, path);
    while (manager->decoderForPath(path)) pf::core::RunLoop::current()->runFor(0.0005);
    benchmark::DoNotOptimize(view->animationImages().size());
    // Without this the root view would hold on to every round's view and its frames.
    view->removeFromSuperview();
  }
}
BENCHMARK(BM_GifManager200Frames)->Unit(benchmark::kMillisecond);

void BM_GifFrameSplit200Frames(benchmark::State& state) {
  const auto bytes = readAll(writeAnimation("bench200s.gif", 200, 150, 200));
  for (auto _ : state) {
    // A new decoder per round, so no frames carry over. The file is read before the loop, which
    // leaves disk access out of the figure.
    NRNewGifDecoder decoder;
    decoder.decodeGIF(bytes);
    benchmark::DoNotOptimize(decoder.gifFrames().size());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_GifFrameSplit200Frames)->Unit(benchmark::kMicrosecond);

void BM_JoloReaderLargeGif(benchmark::State& state) {
  const auto bytes = readAll(writeAnimation("benchlarge.gif", 640, 480, 30));
  for (auto _ : state) {
    // The state keeps the reader's place between calls: each result of zero or more counts as one
    // image and a negative one ends the loop. It is a plain pointer, so it has to be destroyed by
    // hand in every round.
    JoloGifState* s = joloGifCreate();
    int images = 0;
    while (joloGifDecode(s, bytes.data(), bytes.size()) >= 0) ++images;
    joloGifDestroy(s);
    benchmark::DoNotOptimize(images);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_JoloReaderLargeGif)->Unit(benchmark::kMillisecond);

void BM_JoloManagerLargeGif(benchmark::State& state) {
  pf::core::markMainThread();
  const std::string path = writeAnimation("benchlargem.gif", 640, 480, 30);
  auto root = std::make_shared<pf::ui::View>(pf::gfx::Rect(0, 0, 700, 500));
  for (auto _ : state) {
    // Cleared at the start of each round so the file is decoded again, not served from the frames
    // of the round before.
    JoloGifDecodeManager::clearCache();
    // A tenth of the picture's width and height, so a large animation is loaded for a small view.
    auto view = std::make_shared<pf::ui::ImageView>(pf::gfx::Rect(0, 0, 64, 48));
    root->addSubview(view);
    // Loading goes on after this call; the loop below turns the run loop until nothing is waiting,
    // and then the frames are read.
    JoloGifDecodeManager::loadAnimationGifForView(view, path);
    while (JoloGifDecodeManager::waitingCount() > 0) pf::core::RunLoop::current()->runFor(0.0005);
    benchmark::DoNotOptimize(view->animationImages().size());
    view->removeFromSuperview();
  }
  // Drops what the last round left in the cache, so it takes up no memory during later benchmarks.
  JoloGifDecodeManager::clearCache();
}
BENCHMARK(BM_JoloManagerLargeGif)->Unit(benchmark::kMillisecond);

}  // namespace
