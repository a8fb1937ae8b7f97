// Small files that declare huge pictures, the private-message picture size
// lookup on a 32-megapixel PNG, and a 256 MiB MP3 opened and read through as
// the player reads it. Every input runs once per repetition; the counter
// "peak_MiB" is how far the resident set rose at its highest during it (the
// kernel's high-water mark, reset before each run). Files go to
// $TMPDIR (or /tmp) and are removed at the end; NR_HOME is pointed there too.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MessageRecords.h"
#include "foundation/NSPathEx.h"
#include "hostile_media.h"
#include "peak_memory.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/media/AudioFile.h"
#include "richtext/YLPrivateMessageRecordContentData.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch() {
  static const fs::path dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    fs::path d = fs::path(tmp && *tmp ? tmp : "/tmp") / "pictures_media_bench";
    fs::create_directories(d / "home");
    ::setenv("NR_HOME", (d / "home").c_str(), 1);
    return d;
  }();
  return dir;
}

std::vector<std::uint8_t> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void decodeOnce(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  double peak = 0;
  int error = 0, width = 0;
  for (auto _ : state) {
    nrtest::ResidentPeak meter;
    auto image = pf::gfx::decodeImage(bytes.data(), bytes.size(), &error);
    width = image ? image->pixelWidth() : 0;
    image.reset();
    peak = meter.growthMiB();
  }
  state.counters["peak_MiB"] = peak;
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.counters["width"] = width;  // of what was decoded; 0 when refused
  state.counters["error"] = error;
}

void BM_Gif35BytesScreen8192(benchmark::State& state) { decodeOnce(state, nrtest::gifWithScreen(8192, 8192)); }
void BM_Jpeg140BytesDeclaring8192(benchmark::State& state) { decodeOnce(state, nrtest::jpegDeclaring(8192, 8192)); }
void BM_ProgressiveJpeg8192With1000EmptyScans(benchmark::State& state) {
  decodeOnce(state, nrtest::jpegDeclaring(8192, 8192, true, 1000));
}
void BM_ProgressiveJpeg4096With1000EmptyScans(benchmark::State& state) {
  decodeOnce(state, nrtest::jpegDeclaring(4096, 4096, true, 1000));
}
void BM_Png8000x8000Blank(benchmark::State& state) {
  const fs::path path = scratch() / "blank-8000.png";
  nrtest::writeBlankPng(path.string(), 8000, 8000);
  decodeOnce(state, fileBytes(path));
  fs::remove(path);
}

// The size of a picture a private message keeps locally, as its content
// layout asks for it.
void BM_PrivateMessagePictureSizeOfPng8000x8000(benchmark::State& state) {
  scratch();
  const fs::path folder = NSPathEx::privateMsgImagePath();
  fs::create_directories(folder);
  const fs::path path = folder / "blank-8000.png";
  nrtest::writeBlankPng(path.string(), 8000, 8000);
  double peak = 0, width = 0;
  for (auto _ : state) {
    auto record = std::make_shared<NRDataMsgRecord>();
    record->setContent(std::string("x"));
    record->setImageUrl(path.string());
    YLPrivateMessageRecordContentData content(record);
    nrtest::ResidentPeak meter;
    content.layoutWithViewWidth(400);
    peak = meter.growthMiB();
    width = content.imageRect().size.width;
  }
  state.counters["peak_MiB"] = peak;
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
  state.counters["thumb_width"] = width;
  fs::remove(path);
}

// 256 MiB of MP3 frames: opened, then read through in 64 KiB buffers.
void BM_Mp3Of256MiBOpenedAndReadThrough(benchmark::State& state) {
  std::ifstream in(std::string(NR_FIXTURE_DIR) + "/tone_cbr.mp3", std::ios::binary);
  const std::string unit((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fs::path path = scratch() / "long.mp3";
  nrtest::writeRepeatedMp3(path.string(), unit, 256ull << 20);
  double peak = 0, packets = 0;
  std::vector<std::uint8_t> buffer(65536);
  std::vector<pf::media::AudioStreamPacketDescription> descriptions(512);
  for (auto _ : state) {
    nrtest::ResidentPeak meter;
    std::unique_ptr<pf::media::AudioFile> file;
    if (pf::media::AudioFile::openForReading(path.string(), file) != pf::media::kAudioOK) {
      state.SkipWithError("the file does not open");
      break;
    }
    std::int64_t next = 0;
    for (;;) {
      std::uint32_t n = 512, bytes = 0;
      file->readPackets(next, n, buffer.data(), 65536, bytes, descriptions.data());
      if (n == 0) break;
      next += n;
    }
    packets = static_cast<double>(next);
    file.reset();
    peak = meter.growthMiB();
  }
  state.counters["peak_MiB"] = peak;
  state.counters["packets"] = packets;
  fs::remove(path);
}

}  // namespace

BENCHMARK(BM_Gif35BytesScreen8192)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Jpeg140BytesDeclaring8192)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ProgressiveJpeg8192With1000EmptyScans)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ProgressiveJpeg4096With1000EmptyScans)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Png8000x8000Blank)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrivateMessagePictureSizeOfPng8000x8000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Mp3Of256MiBOpenedAndReadThrough)->Unit(benchmark::kMillisecond)->Iterations(1);
