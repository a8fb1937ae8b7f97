#include "pf/media/AudioQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "audio_fixtures.h"
#include "pf/core/Clock.h"
#include "pf/media/AudioFile.h"
#include "pf/media/AudioSink.h"

using namespace pf::media;
using pf::core::ScopedClock;
using pf::core::VirtualClock;

namespace {

// Feeds a file's packets through a queue of four small buffers, refilling
// each on completion (on the sink's thread), then stops after the queued audio.
struct Feeder {
  std::unique_ptr<AudioFile> file;
  std::shared_ptr<AudioQueue> queue;
  std::mutex m;
  std::int64_t next = 0;
  int completions = 0;
  int runningChanges = 0;
  bool ended = false;
  bool stopped = false;
  std::vector<bool> runningSeen;

  void fill(AudioQueueBuffer* b) {
    std::lock_guard<std::mutex> g(m);
    if (ended) return;
    AudioStreamPacketDescription d[8];
    std::uint32_t n = 8, bytes = 0;
    file->readPackets(next, n, b->audioData, b->audioDataBytesCapacity, bytes, d);
    if (n == 0) {
      ended = true;
      queue->stop(false);
      return;
    }
    next += n;
    b->audioDataByteSize = bytes;
    queue->enqueueBuffer(b, n, d);
  }
};

std::string tempPath(const char* leaf) { return std::string(::testing::TempDir()) + leaf; }

}  // namespace

// The whole fixture through the queue into the WAV sink on the virtual clock:
// the samples are those of a direct decoding, every buffer completes on the
// sink's thread and the queue reports running at start and stopped once the
// queued audio has played.
TEST(AudioQueue, PlaysAFixtureIntoTheWavSinkLikeADirectDecode) {
  auto clock = std::make_shared<VirtualClock>();
  ScopedClock sc(clock);
  std::string wav = tempPath("queue.wav");
  std::remove(wav.c_str());
  AudioSink::setSetting("wav:" + wav);
  Feeder f;
  ASSERT_EQ(AudioFile::openForReading(nrtest::audioFixturePath("tone_vbr_id3.mp3"), f.file), kAudioOK);
  ASSERT_EQ(AudioQueue::newOutput(f.file->dataFormat(),
                                  [&f](AudioQueue&, AudioQueueBuffer* b) {
                                    {
                                      std::lock_guard<std::mutex> g(f.m);
                                      ++f.completions;
                                    }
                                    f.fill(b);
                                  },
                                  f.queue),
            kAudioOK);
  EXPECT_EQ(f.queue->sinkKind(), "wav");
  ASSERT_EQ(f.queue->addIsRunningListener([&f](AudioQueue& q) {
    std::lock_guard<std::mutex> g(f.m);
    f.runningSeen.push_back(q.isRunning());
    if (!q.isRunning()) f.stopped = true;
  }), kAudioOK);
  for (int i = 0; i < 4; ++i) {
    AudioQueueBuffer* b = nullptr;
    ASSERT_EQ(f.queue->allocateBuffer(8 * f.file->packetSizeUpperBound(), b), kAudioOK);
    f.fill(b);
  }
  double t = 1;
  EXPECT_EQ(f.queue->currentTime(t), kAudioQueueStopped);
  ASSERT_EQ(f.queue->start(), kAudioOK);
  clock->advance(1.0);
  ASSERT_EQ(f.queue->currentTime(t), kAudioOK);
  EXPECT_NEAR(t, 44100.0, 900.0);  // one tick of slack
  for (int i = 0; i < 100; ++i) {
    {
      std::lock_guard<std::mutex> g(f.m);
      if (f.stopped) break;
    }
    clock->advance(0.1);
  }
  {
    std::lock_guard<std::mutex> g(f.m);
    ASSERT_TRUE(f.stopped);
    EXPECT_EQ(f.runningSeen, (std::vector<bool>{true, false}));
    // 193 packets in reads of up to 8
    EXPECT_EQ(f.completions, (193 + 7) / 8);
  }
  f.queue->dispose(true);
  auto w = nrtest::readWav(wav);
  auto ref = nrtest::referenceDecode(nrtest::audioFixturePath("tone_vbr_id3.mp3"));
  EXPECT_EQ(w.sampleRate, 44100);
  EXPECT_EQ(w.channels, 1);
  ASSERT_EQ(w.samples.size(), ref.size());
  EXPECT_TRUE(w.samples == ref);
  AudioSink::setSetting("null");
}

// Paused, nothing is consumed; stopping at once completes every queued
// buffer; a disposed queue refuses everything.
TEST(AudioQueue, PauseStopImmediateAndDispose) {
  auto clock = std::make_shared<VirtualClock>();
  ScopedClock sc(clock);
  AudioSink::setSetting("null");
  std::unique_ptr<AudioFile> file;
  ASSERT_EQ(AudioFile::openForReading(nrtest::audioFixturePath("tone_cbr.mp3"), file), kAudioOK);
  std::atomic<int> completions{0};
  std::shared_ptr<AudioQueue> q;
  ASSERT_EQ(AudioQueue::newOutput(file->dataFormat(), [&](AudioQueue&, AudioQueueBuffer*) { ++completions; }, q),
            kAudioOK);
  EXPECT_EQ(q->sinkKind(), "null");
  std::int64_t next = 0;
  for (int i = 0; i < 6; ++i) {
    AudioQueueBuffer* b = nullptr;
    ASSERT_EQ(q->allocateBuffer(4096, b), kAudioOK);
    AudioStreamPacketDescription d[16];
    std::uint32_t n = 16, bytes = 0;
    file->readPackets(next, n, b->audioData, b->audioDataBytesCapacity, bytes, d);
    next += n;
    b->audioDataByteSize = bytes;
    ASSERT_EQ(q->enqueueBuffer(b, n, d), kAudioOK);
  }
  AudioQueueBuffer foreign;
  foreign.audioDataByteSize = 1;
  EXPECT_EQ(q->enqueueBuffer(&foreign, 0, nullptr), kAudioQueueInvalidBuffer);
  ASSERT_EQ(q->start(), kAudioOK);
  clock->advance(0.5);
  double t1 = 0, t2 = 0;
  ASSERT_EQ(q->currentTime(t1), kAudioOK);
  ASSERT_EQ(q->pause(), kAudioOK);
  clock->advance(2.0);
  ASSERT_EQ(q->currentTime(t2), kAudioOK);
  EXPECT_EQ(t1, t2);
  EXPECT_GT(t1, 0);
  int before = completions;
  ASSERT_EQ(q->stop(true), kAudioOK);
  clock->advance(0.1);
  EXPECT_EQ(completions, 6);
  EXPECT_LT(before, 6);
  EXPECT_EQ(q->currentTime(t1), kAudioQueueStopped);
  ASSERT_EQ(q->dispose(true), kAudioOK);
  AudioQueueBuffer* b = nullptr;
  EXPECT_EQ(q->allocateBuffer(10, b), kAudioQueueDisposed);
  EXPECT_EQ(q->start(), kAudioQueueDisposed);
  EXPECT_EQ(q->prime(), kAudioQueueDisposed);
  EXPECT_EQ(q->dispose(true), kAudioQueueDisposed);
}

TEST(AudioQueue, RefusesFormatsItCannotDecode) {
  std::shared_ptr<AudioQueue> q;
  AudioStreamBasicDescription f;
  f.sampleRate = 44100;
  f.formatID = kAudioFormatMPEG4AAC_HE;
  f.channelsPerFrame = 2;
  EXPECT_EQ(AudioQueue::newOutput(f, nullptr, q), kAudioParamError);
  EXPECT_EQ(q, nullptr);
}

TEST(AudioFile, ReadsPacketsAndReportsLengthAndRate) {
  std::unique_ptr<AudioFile> file;
  EXPECT_EQ(AudioFile::openForReading("/nonexistent/x.mp3", file), kAudioFileNotOpen);
  std::string junk = tempPath("junk.mp3");
  {
    FILE* fp = std::fopen(junk.c_str(), "wb");
    std::fputs("not audio at all", fp);
    std::fclose(fp);
  }
  EXPECT_EQ(AudioFile::openForReading(junk, file), kAudioFileStreamInvalidFile);
  ASSERT_EQ(AudioFile::openForReading(nrtest::audioFixturePath("tone_cbr_id3.mp3"), file), kAudioOK);
  EXPECT_EQ(file->audioDataPacketCount(), 155u);
  EXPECT_NEAR(file->duration(), 155 * 1152 / 44100.0, 1e-9);
  EXPECT_NEAR(file->bitRate(), 64000.0, 200.0);
  std::vector<std::uint8_t> buf(1000);
  AudioStreamPacketDescription d[10];
  std::uint32_t n = 10, bytes = 0;
  ASSERT_EQ(file->readPackets(0, n, buf.data(), 1000, bytes, d), kAudioOK);
  EXPECT_EQ(n, 4u);  // whole packets only: 4 of about 209 bytes fit
  EXPECT_EQ(d[1].startOffset, d[0].dataByteSize);
  std::string raw = nrtest::audioFixture("tone_cbr_id3.mp3");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), bytes), raw.substr(512, bytes));
  n = 10;
  ASSERT_EQ(file->readPackets(155, n, buf.data(), 1000, bytes, d), kAudioOK);
  EXPECT_EQ(n, 0u);
}
