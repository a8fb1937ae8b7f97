// The voice audio of the platform layer: the input queue recording from a
// tone or a PCM file on its own thread, the PCM output queue into the WAV
// sink on the run loop, the level meter, the 44.1-to-8 kHz converter, AMR-NB
// coding, the pitch shifter, and the session's route with the proximity
// sensor. Time moves on the virtual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/media/AmrNbDecoder.h"
#include "pf/media/AmrNbEncoder.h"
#include "pf/media/AudioInputQueue.h"
#include "pf/media/AudioSession.h"
#include "pf/media/AudioSink.h"
#include "pf/media/DeviceProximity.h"
#include "pf/media/PcmOutputQueue.h"
#include "pf/media/PitchShifter.h"
#include "pf/media/SampleRateConverter.h"

using namespace pf::media;
using pf::core::ScopedClock;
using pf::core::VirtualClock;

namespace {

constexpr double kPi = 3.14159265358979323846;

AudioStreamBasicDescription pcmFormat(double rate) {
  AudioStreamBasicDescription f;
  f.sampleRate = rate;
  f.formatID = kAudioFormatLinearPCM;
  f.bytesPerPacket = 2;
  f.framesPerPacket = 1;
  f.bytesPerFrame = 2;
  f.channelsPerFrame = 1;
  f.bitsPerChannel = 16;
  return f;
}

std::string tempPathInVoiceAudioTest(const char* leaf) { return std::string(::testing::TempDir()) + leaf; }

std::vector<std::int16_t> tone(double hz, double rate, std::size_t n, double amplitude = 16384) {
  std::vector<std::int16_t> s(n);
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * kPi * hz * static_cast<double>(i) / rate));
  return s;
}

// The frequency of a tone from its rising zero crossings.
template <class T>
double frequency(const std::vector<T>& s, double rate) {
  int crossings = 0;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i - 1] < 0 && s[i] >= 0) {
      if (!crossings) first = i;
      last = i;
      ++crossings;
    }
  if (crossings < 2) return 0;
  return (crossings - 1) * rate / static_cast<double>(last - first);
}

std::vector<std::uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Records with three buffers of `bufferBytes`, re-enqueueing each one.
struct Recording {
  std::shared_ptr<AudioInputQueue> queue;
  std::mutex m;
  std::vector<std::int16_t> samples;
  int callbacks = 0;

  explicit Recording(double rate, std::uint32_t bufferBytes) {
    EXPECT_EQ(AudioInputQueue::newInput(
                  pcmFormat(rate),
                  [this](AudioInputQueue& q, AudioQueueBuffer* b, std::uint32_t packets) {
                    {
                      std::lock_guard<std::mutex> g(m);
                      ++callbacks;
                      auto* s = reinterpret_cast<const std::int16_t*>(b->audioData);
                      samples.insert(samples.end(), s, s + packets);
                    }
                    if (q.isRunning()) q.enqueueBuffer(b);
                  },
                  queue),
              kAudioOK);
    for (int i = 0; i < 3; ++i) {
      AudioQueueBuffer* b = nullptr;
      EXPECT_EQ(queue->allocateBuffer(bufferBytes, b), kAudioOK);
      EXPECT_EQ(queue->enqueueBuffer(b), kAudioOK);
    }
  }
};

}  // namespace

// A tone recorded for 0.2 s in 50 ms buffers: four buffers, the samples of
// the tone itself in order, a level of the tone's RMS while running.
TEST(AudioInputQueue, RecordsTheToneInFullBuffersOnItsOwnThread) {
  auto clock = std::make_shared<VirtualClock>();
  ScopedClock sc(clock);
  AudioInputQueue::setSourceSetting("tone:500");
  Recording r(8000, 800);
  ASSERT_EQ(r.queue->setLevelMetering(true), kAudioOK);
  ASSERT_EQ(r.queue->start(), kAudioOK);
  EXPECT_TRUE(r.queue->isRunning());
  clock->advance(0.2);
  std::vector<AudioQueueLevelMeterState> level;
  ASSERT_EQ(r.queue->currentLevelMeter(level), kAudioOK);
  ASSERT_EQ(level.size(), 1u);
  EXPECT_NEAR(level[0].averagePower, 0.5 / std::sqrt(2.0), 0.02);
  EXPECT_NEAR(level[0].peakPower, 0.5, 0.01);
  ASSERT_EQ(r.queue->stop(true), kAudioOK);
  EXPECT_FALSE(r.queue->isRunning());
  std::lock_guard<std::mutex> g(r.m);
  EXPECT_EQ(r.callbacks, 4);
  EXPECT_EQ(r.samples, tone(500, 8000, 1600));
  // Nothing after the stop.
  clock->advance(0.2);
  EXPECT_EQ(r.callbacks, 4);
}

// A PCM file (behind a WAV header) is recorded as it stands, then silence;
// a non-immediate stop hands over the partly filled buffer.
TEST(AudioInputQueue, RecordsAPcmFileThenSilenceAndHandsOverThePartialBuffer) {
  auto clock = std::make_shared<VirtualClock>();
  ScopedClock sc(clock);
  std::string path = tempPathInVoiceAudioTest("voice_source.wav");
  std::vector<std::int16_t> src(500);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::int16_t>(i * 7 - 1000);
  {
    std::ofstream out(path, std::ios::binary);
    std::string header(44, '\0');
    header.replace(0, 4, "RIFF");
    out.write(header.data(), 44);
    out.write(reinterpret_cast<const char*>(src.data()), static_cast<std::streamsize>(src.size() * 2));
  }
  AudioInputQueue::setSourceSetting("pcm:" + path);
  Recording r(8000, 640);
  ASSERT_EQ(r.queue->start(), kAudioOK);
  clock->advance(0.1);  // 800 samples: two full buffers, 160 in the third
  ASSERT_EQ(r.queue->stop(false), kAudioOK);
  std::lock_guard<std::mutex> g(r.m);
  EXPECT_EQ(r.callbacks, 3);
  ASSERT_EQ(r.samples.size(), 800u);
  EXPECT_TRUE(std::equal(src.begin(), src.end(), r.samples.begin()));
  EXPECT_TRUE(std::all_of(r.samples.begin() + 500, r.samples.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(AudioInputQueue, RefusesFormatsOtherThanMono16BitPcm) {
  std::shared_ptr<AudioInputQueue> q;
  auto f = pcmFormat(8000);
  f.channelsPerFrame = 2;
  EXPECT_EQ(AudioInputQueue::newInput(f, [](AudioInputQueue&, AudioQueueBuffer*, std::uint32_t) {}, q),
            kAudioParamError);
  f = pcmFormat(8000);
  f.formatID = kAudioFormatMPEGLayer3;
  EXPECT_EQ(AudioInputQueue::newInput(f, [](AudioInputQueue&, AudioQueueBuffer*, std::uint32_t) {}, q),
            kAudioParamError);
  EXPECT_EQ(q, nullptr);
}

// Buffers played into the WAV sink on the run loop at the sample rate: each
// completes when played, a drain stop ends after the last one, and the file
// holds exactly the samples queued, at the volume set.
TEST(PcmOutputQueue, PlaysBuffersIntoTheWavSinkOnTheRunLoop) {
  auto clock = std::make_shared<VirtualClock>();
  ScopedClock sc(clock);
  std::string wav = tempPathInVoiceAudioTest("voice_out.wav");
  std::remove(wav.c_str());
  AudioSink::setSetting("wav:" + wav);
  std::shared_ptr<PcmOutputQueue> q;
  std::vector<double> completedAt;
  std::vector<bool> running;
  ASSERT_EQ(PcmOutputQueue::newOutput(pcmFormat(8000),
                                      [&](PcmOutputQueue&, AudioQueueBuffer*) {
                                        completedAt.push_back(pf::core::monotonicNow());
                                      },
                                      q),
            kAudioOK);
  EXPECT_EQ(q->sinkKind(), "wav");
  q->addIsRunningListener([&](PcmOutputQueue& queue) { running.push_back(queue.isRunning()); });
  auto samples = tone(300, 8000, 1600);
  AudioQueueBuffer* b[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(q->allocateBuffer(1600, b[i]), kAudioOK);
    std::memcpy(b[i]->audioData, samples.data() + i * 800, 1600);
    b[i]->audioDataByteSize = 1600;
    ASSERT_EQ(q->enqueueBuffer(b[i]), kAudioOK);
  }
  ASSERT_EQ(q->setVolume(0.5f), kAudioOK);
  const double t0 = pf::core::monotonicNow();
  ASSERT_EQ(q->start(), kAudioOK);
  ASSERT_EQ(q->stop(false), kAudioOK);
  clock->advance(0.5);
  ASSERT_EQ(completedAt.size(), 2u);
  EXPECT_NEAR(completedAt[0] - t0, 0.1, 0.021);
  EXPECT_NEAR(completedAt[1] - t0, 0.2, 0.021);
  EXPECT_EQ(running, (std::vector<bool>{true, false}));
  EXPECT_EQ(q->framesPlayed(), 1600);
  auto bytes = readAll(wav);
  ASSERT_EQ(bytes.size(), 44u + 3200u);
  const auto* played = reinterpret_cast<const std::int16_t*>(bytes.data() + 44);
  for (std::size_t i = 0; i < 1600; i += 97) EXPECT_NEAR(played[i], samples[i] * 0.5, 1.0) << i;
  AudioSink::setSetting("null");
}

// An immediate stop drops the queued audio; the listeners hear it on the
// loop's next turn. A stop asked before the start ends the run at once.
TEST(PcmOutputQueue, ImmediateStopAndStopBeforeStart) {
  auto clock = std::make_shared<VirtualClock>();
  ScopedClock sc(clock);
  AudioSink::setSetting("null");
  std::shared_ptr<PcmOutputQueue> q;
  int completions = 0;
  ASSERT_EQ(PcmOutputQueue::newOutput(pcmFormat(8000), [&](PcmOutputQueue&, AudioQueueBuffer*) { ++completions; }, q),
            kAudioOK);
  std::vector<bool> running;
  q->addIsRunningListener([&](PcmOutputQueue& queue) { running.push_back(queue.isRunning()); });
  AudioQueueBuffer* b = nullptr;
  ASSERT_EQ(q->allocateBuffer(3200, b), kAudioOK);
  b->audioDataByteSize = 3200;
  ASSERT_EQ(q->enqueueBuffer(b), kAudioOK);
  ASSERT_EQ(q->start(), kAudioOK);
  clock->advance(0.1);
  ASSERT_EQ(q->stop(true), kAudioOK);
  EXPECT_EQ(running, (std::vector<bool>{true}));
  pf::core::RunLoop::current()->runFor(0);
  EXPECT_EQ(running, (std::vector<bool>{true, false}));
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(q->framesPlayed(), 800);
  EXPECT_EQ(q->dispose(), kAudioOK);
  EXPECT_EQ(q->start(), kAudioQueueDisposed);

  std::shared_ptr<PcmOutputQueue> empty;
  ASSERT_EQ(PcmOutputQueue::newOutput(pcmFormat(8000), [](PcmOutputQueue&, AudioQueueBuffer*) {}, empty), kAudioOK);
  std::vector<bool> emptyRunning;
  empty->addIsRunningListener([&](PcmOutputQueue& queue) { emptyRunning.push_back(queue.isRunning()); });
  ASSERT_EQ(empty->stop(false), kAudioOK);
  ASSERT_EQ(empty->start(), kAudioOK);
  clock->advance(0.02);
  EXPECT_EQ(emptyRunning, (std::vector<bool>{true, false}));
}

// 44.1 kHz to 8 kHz: the count follows the ratio and a 1 kHz tone stays 1 kHz.
TEST(SampleRateConverter, Converts44100To8000KeepingTheTone) {
  SampleRateConverter c(44100, 8000, 1);
  ASSERT_TRUE(c.valid());
  auto in = tone(1000, 44100, 44100);
  std::vector<std::int16_t> out;
  ASSERT_EQ(c.convert(in.data(), 22050, out), 0);
  ASSERT_EQ(c.convert(in.data() + 22050, 22050, out, true), 0);
  EXPECT_NEAR(static_cast<double>(out.size()), 8000.0, 2.0);
  EXPECT_NEAR(frequency(out, 8000), 1000.0, 5.0);
}

// Each mode's frame: header byte with the frame type and the Q bit, then the
// storage format's payload size; decoding gives back the tone.
TEST(AmrNb, FramesOfEachModeHaveTheStorageSizesAndDecodeBackToTheTone) {
  static const int kPayload[8] = {12, 13, 15, 17, 19, 20, 26, 31};
  auto in = tone(440, 8000, 160 * 50, 12000);
  for (int mode = 0; mode < 8; ++mode) {
    SCOPED_TRACE(mode);
    AmrNbEncoder enc;
    AmrNbDecoder dec;
    ASSERT_TRUE(enc.valid() && dec.valid());
    EXPECT_EQ(amrNbPayloadSize(mode), kPayload[mode]);
    std::vector<std::int16_t> decoded(in.size());
    for (std::size_t f = 0; f < 50; ++f) {
      std::uint8_t frame[kAmrNbMaxFrameBytes];
      int n = enc.encode(mode, in.data() + f * 160, frame);
      ASSERT_EQ(n, 1 + kPayload[mode]);
      EXPECT_EQ(frame[0], (mode << 3) | 0x04);
      dec.decode(frame, decoded.data() + f * 160);
    }
    std::vector<std::int16_t> tail(decoded.begin() + 1600, decoded.end());
    EXPECT_NEAR(frequency(tail, 8000), 440.0, 8.0);
  }
  EXPECT_EQ(amrNbPayloadSize(8), -1);
  EXPECT_EQ(amrNbPayloadSize(15), -1);
}

// Seven semitones up and down, the length kept.
TEST(PitchShifter, ShiftsByWholeSemitonesKeepingTheLength) {
  for (double semis : {7.0, -7.0}) {
    SCOPED_TRACE(semis);
    PitchShifter p(44100, semis);
    std::vector<float> in(44100);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.5f * static_cast<float>(std::sin(2 * kPi * 440 * i / 44100.0));
    std::vector<float> out;
    for (std::size_t at = 0; at < in.size(); at += 22050) p.process(in.data() + at, 22050, out);
    p.flush(out);
    EXPECT_NEAR(static_cast<double>(out.size()), 44100.0, 4410.0);
    std::vector<float> middle(out.begin() + 8000, out.begin() + 30000);
    EXPECT_NEAR(frequency(middle, 44100), 440.0 * std::pow(2.0, semis / 12.0), 10.0);
  }
}

// The route reads the loudspeaker under the override; a headset coming or
// going removes the override and tells the route listeners.
TEST(AudioSession, RouteOverrideAndHeadset) {
  auto& s = AudioSession::shared();
  s.disconnectHeadset();
  s.overrideAudioRoute(kAudioSessionOverrideAudioRoute_None);
  EXPECT_EQ(s.audioRoute(), "ReceiverAndMicrophone");
  s.overrideAudioRoute(kAudioSessionOverrideAudioRoute_Speaker);
  EXPECT_EQ(s.audioRoute(), "SpeakerAndMicrophone");
  std::vector<std::pair<std::int32_t, std::string>> heard;
  int id = s.addRouteChangeListener([&](std::int32_t reason) { heard.push_back({reason, s.audioRoute()}); });
  s.connectHeadset("HeadsetInOut");
  s.disconnectHeadset();
  s.removeRouteChangeListener(id);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], std::make_pair(kAudioSessionRouteChangeReason_NewDeviceAvailable, std::string("HeadsetInOut")));
  EXPECT_EQ(heard[1],
            std::make_pair(kAudioSessionRouteChangeReason_OldDeviceUnavailable, std::string("ReceiverAndMicrophone")));
  EXPECT_EQ(s.audioRouteOverride(), kAudioSessionOverrideAudioRoute_None);
}

// The sensor counts only while monitoring is on; each change is posted.
TEST(DeviceProximity, StateFollowsTheSensorWhileMonitoring) {
  auto& d = DeviceProximity::shared();
  d.setMonitoringEnabled(false);
  d.setSensorNear(false);
  int posts = 0;
  int key = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(&key, kDeviceProximityStateDidChangeNotification,
                                                            [&](const pf::core::Notification&) { ++posts; });
  d.setSensorNear(true);
  EXPECT_FALSE(d.proximityState());
  EXPECT_EQ(posts, 0);
  d.setMonitoringEnabled(true);
  EXPECT_TRUE(d.proximityState());
  d.setSensorNear(false);
  d.setSensorNear(false);
  d.setSensorNear(true);
  EXPECT_EQ(posts, 2);
  d.setMonitoringEnabled(false);
  EXPECT_FALSE(d.proximityState());
  d.setSensorNear(false);
  pf::core::NotificationCenter::defaultCenter().removeObserver(&key);
}
