// Thumbnails of large pictures: a PNG of 2048 x 8192 (blank, written a row at
// a time, 16 KB) and a GIF of 2048 x 2048 with eight frames (one across the
// screen, seven small ones with clear pixels), each decoded whole within the
// screen limits and decoded for a thumbnail shown at 150 pixels. Every input
// runs once per repetition; "peak_MiB" is how far the resident set rose at
// its highest during the decode (the kernel's high-water mark, reset before
// each run), "kept_MiB" what the decoded picture and its frames hold.
#include <gif_lib.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "hostile_media.h"
#include "peak_memory.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes longPng() {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path path = fs::path(tmp && *tmp ? tmp : "/tmp") / "reduced_decode_bench_long.png";
  nrtest::writeBlankPng(path.string(), 2048, 8192);
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(path);
  return bytes;
}

int appendGifBytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

Bytes eightFrameGif() {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, appendGifBytes, &err);
  GifColorType colors[16];
  for (int i = 0; i < 16; ++i)
    colors[i] = {static_cast<GifByteType>(i * 17), static_cast<GifByteType>(i * 53 % 256),
                 static_cast<GifByteType>(255 - i * 11)};
  ColorMapObject* map = GifMakeMapObject(16, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 2048, 2048, 4, 0, map);
  std::vector<GifPixelType> line(2048);
  for (int f = 0; f < 8; ++f) {
    const bool whole = f == 0;
    const int side = whole ? 2048 : 64;
    GraphicsControlBlock gcb{whole ? DISPOSAL_UNSPECIFIED : DISPOSE_BACKGROUND, false, 10, whole ? -1 : 0};
    GifByteType ext[4];
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(EGifGCBToExtension(&gcb, ext)), ext);
    EGifPutImageDesc(gif, whole ? 0 : 100 + f * 200, whole ? 0 : 300, side, side, false, nullptr);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x)
        line[static_cast<std::size_t>(x)] =
            static_cast<GifPixelType>(whole ? (x / 256 + y / 256) % 16 : (x + y) % 4);
      EGifPutLine(gif, line.data(), side);
    }
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

void decodeOnce(benchmark::State& state, const Bytes& bytes, int side) {
  pf::gfx::ImageDecodeLimits limits = pf::gfx::screenPictureLimits();
  if (side > 0) limits.maxShortSide = side;
  double peak = 0, kept = 0;
  int error = 0, width = 0;
  for (auto _ : state) {
    nrtest::ResidentPeak meter;
    auto image = pf::gfx::decodeImage(bytes.data(), bytes.size(), limits, &error);
    peak = meter.growthMiB();
    width = image ? image->pixelWidth() : 0;
    kept = 0;
    if (image) {
      const auto frames = image->frames().empty() ? std::size_t{1} : image->frames().size();
      kept = static_cast<double>(image->pixels().size()) * 4 * static_cast<double>(frames) / (1024.0 * 1024.0);
    }
  }
  state.counters["peak_MiB"] = peak;
  state.counters["kept_MiB"] = kept;
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.counters["width"] = width;
  state.counters["error"] = error;
}

void BM_Png2048x8192Whole(benchmark::State& state) { decodeOnce(state, longPng(), 0); }
void BM_Png2048x8192Thumbnail150(benchmark::State& state) { decodeOnce(state, longPng(), 150); }
void BM_Gif2048x2048EightFramesWhole(benchmark::State& state) { decodeOnce(state, eightFrameGif(), 0); }
void BM_Gif2048x2048EightFramesThumbnail150(benchmark::State& state) { decodeOnce(state, eightFrameGif(), 150); }

}  // namespace

BENCHMARK(BM_Png2048x8192Whole)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png2048x8192Thumbnail150)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif2048x2048EightFramesWhole)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gif2048x2048EightFramesThumbnail150)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
