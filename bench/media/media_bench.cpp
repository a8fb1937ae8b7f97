// A three-minute song through the player's audio path at full speed: the
// stream parser over 2048-byte pieces, and parsing plus decoding through the
// output queue into the null sink on a virtual clock (three minutes of audio
// played in as little real time as the machine allows).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "pf/core/Clock.h"
#include "pf/media/AudioFile.h"
#include "pf/media/AudioFileStream.h"
#include "pf/media/AudioQueue.h"
#include "pf/media/AudioSink.h"

using namespace pf::media;

namespace {

// 45 copies of the 4-second constant-rate tone: 3 minutes 2 seconds, 1.46 MB.
std::string threeMinuteSong() {
  // Binary mode keeps the bytes unchanged. A fixture that can't be opened raises no error here:
  // the string comes back empty.
  std::ifstream in(std::string(NR_FIXTURE_DIR) + "/tone_cbr.mp3", std::ios::binary);
  // The extra parentheses around the first argument stop the line from being read as a function
  // declaration.
  std::string one((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string all;
  for (int i = 0; i < 45; ++i) all += one;
  return all;
}

// Adds up the packets the parser reports and ignores property changes, so the listener itself
// costs next to nothing.
struct Count : AudioFileStreamListener {
  std::size_t total = 0;
  void propertyChanged(AudioFileStream&, FileStreamProperty) override {}
  void packets(AudioFileStream&, const std::uint8_t*, std::uint32_t, std::uint32_t n,
               const AudioStreamPacketDescription*) override {
    total += n;
  }
};

void BM_ParseThreeMinuteStream(benchmark::State& state) {
  std::string song = threeMinuteSong();
  for (auto _ : state) {
    // Declared before the parser, so it is destroyed after it and the parser's listener outlives
    // the parser.
    Count count;
    std::unique_ptr<AudioFileStream> parser;
    AudioFileStream::open(count, kAudioFileMP3Type, parser);
    // Steps through the song in 2048-byte pieces; the last one is cut to the bytes that remain, so
    // nothing past the end of the string is read.
    for (std::size_t at = 0; at < song.size(); at += 2048)
      parser->parseBytes(reinterpret_cast<const std::uint8_t*>(song.data()) + at,
                         std::min<std::size_t>(2048, song.size() - at), false);
    benchmark::DoNotOptimize(count.total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(song.size()));
}
BENCHMARK(BM_ParseThreeMinuteStream)->Unit(benchmark::kMillisecond);

void BM_PlayThreeMinutesThroughTheQueue(benchmark::State& state) {
  // The inner block closes the output stream, which flushes the song to disk before the timed loop
  // opens it for reading.
  std::string path = "/tmp/media_bench_song.mp3";
  {
    std::ofstream out(path, std::ios::binary);
    out << threeMinuteSong();
  }
  AudioSink::setSetting("null");
  for (auto _ : state) {
    auto clock = std::make_shared<pf::core::VirtualClock>();
    // Installed before the queue is made and, being declared earlier, removed after the queue's
    // pointer is gone.
    pf::core::ScopedClock scoped(clock);
    std::unique_ptr<AudioFile> file;
    AudioFile::openForReading(path, file);
    std::shared_ptr<AudioQueue> queue;
    std::mutex m;
    // Index of the next packet to read. It is shared by the first fills and the queue's callback,
    // so fill changes it under m.
    std::int64_t next = 0;
    bool stopped = false;
    // Reads up to 16 packets into a buffer, advances next by the number really read and hands the
    // buffer to the queue. At the end of the file no packets come back, so the queue is told to
    // stop and the buffer is not queued again. It captures queue by reference because newOutput
    // sets that pointer later.
    auto fill = [&](AudioQueueBuffer* b) {
      std::lock_guard<std::mutex> g(m);
      AudioStreamPacketDescription d[16];
      std::uint32_t n = 16, bytes = 0;
      file->readPackets(next, n, b->audioData, b->audioDataBytesCapacity, bytes, d);
      if (n == 0) {
        queue->stop(false);
        return;
      }
      next += n;
      b->audioDataByteSize = bytes;
      queue->enqueueBuffer(b, n, d);
    };
    AudioQueue::newOutput(file->dataFormat(), [&](AudioQueue&, AudioQueueBuffer* b) { fill(b); }, queue);
    queue->addIsRunningListener([&](AudioQueue& q) {
      std::lock_guard<std::mutex> g(m);
      if (!q.isRunning()) stopped = true;
    });
    // Fills sixteen buffers of sixteen packets, up to 256 packets, before the start. Each buffer
    // has room for sixteen packets of the largest size, matching the count that fill asks for.
    for (int i = 0; i < 16; ++i) {
      AudioQueueBuffer* b = nullptr;
      queue->allocateBuffer(16 * file->packetSizeUpperBound(), b);
      fill(b);
    }
    queue->start();
    // At most 400 steps of 0.5 s, or 200 virtual seconds, which is more than the 182 seconds of
    // the song. The limit also ends the loop if the stop is never reported.
    for (int s = 0; s < 400; ++s) {
      clock->advance(0.5);
      // Taken after the clock has moved, not across advance, because fill and the running listener
      // need the same mutex.
      std::lock_guard<std::mutex> g(m);
      if (stopped) break;
    }
    // The callbacks refer to this iteration's locals, so the queue is disposed of before they go
    // out of scope.
    queue->dispose(true);
  }
}
// A fixed count of three replaces the library's own choice, which would repeat this long run until
// enough time had passed.
BENCHMARK(BM_PlayThreeMinutesThroughTheQueue)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
