// Voice clips recorded from a tone and played back on the virtual clock:
// the clip files against the AMR storage format in each voice state, the
// playback length against the clip length, short and garbage clips, names,
// record and play excluding each other, the end reports, and the routing by
// headset and proximity sensor.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/media/AmrNbDecoder.h"
#include "pf/media/AudioInputQueue.h"
#include "pf/media/AudioSession.h"
#include "pf/media/AudioSink.h"
#include "pf/media/DeviceProximity.h"
#include "private_messages/pttController.h"
#include "private_messages/voice/CAXException.h"
#include "private_messages/voice/CRingBuffer.h"

namespace {

namespace fs = std::filesystem;
using namespace pf::media;

std::vector<std::uint8_t> readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Frames {
  bool magic = false;
  std::vector<std::uint8_t> headers;
  bool whole = true;  // every frame complete, nothing after the last
};

// Parses a clip strictly by the storage format.
Frames parse(const std::vector<std::uint8_t>& bytes) {
  static const int kPayload[8] = {12, 13, 15, 17, 19, 20, 26, 31};
  Frames f;
  f.magic = bytes.size() >= 6 && std::string(bytes.begin(), bytes.begin() + 6) == "#!AMR\n";
  std::size_t at = 6;
  while (at < bytes.size()) {
    std::uint8_t h = bytes[at];
    int ft = (h >> 3) & 0x0F;
    if (ft > 7 || (h & 0x83) != 0 || at + 1 + kPayload[ft] > bytes.size()) {
      f.whole = false;
      break;
    }
    f.headers.push_back(h);
    at += 1 + kPayload[ft];
  }
  return f;
}

// Decodes a clip and returns the frequency of its middle second from the
// rising zero crossings.
double clipFrequency(const std::vector<std::uint8_t>& bytes) {
  AmrNbDecoder dec;
  std::vector<std::int16_t> pcm;
  std::size_t at = 6;
  while (at < bytes.size()) {
    int size = amrNbPayloadSize((bytes[at] >> 3) & 0x0F);
    std::int16_t out[160];
    dec.decode(bytes.data() + at, out);
    pcm.insert(pcm.end(), out, out + 160);
    at += 1 + static_cast<std::size_t>(size);
  }
  if (pcm.size() < 12000) return 0;
  int crossings = 0;
  std::size_t first = 0, last = 0;
  for (std::size_t i = 4001; i < pcm.size() - 2000; ++i)
    if (pcm[i - 1] < 0 && pcm[i] >= 0) {
      if (!crossings) first = i;
      last = i;
      ++crossings;
    }
  return crossings < 2 ? 0 : (crossings - 1) * 8000.0 / static_cast<double>(last - first);
}

class VoiceClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("voice_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    wav = dir / "played.wav";
    AudioInputQueue::setSourceSetting("tone:440");
    AudioSink::setSetting("wav:" + wav.string());
    AudioSession::shared().disconnectHeadset();
    DeviceProximity::shared().setSensorNear(false);
    ptt = std::make_unique<pttController>();
    ptt->setBufferCallback([this](const std::vector<std::uint8_t>& frames) {
      std::lock_guard<std::mutex> g(m);
      reported.insert(reported.end(), frames.begin(), frames.end());
      ++reports;
    });
    ptt->setPlayEndCallback([this](int stopped) { ends.push_back(stopped); });
  }
  void TearDown() override {
    ptt.reset();
    DeviceProximity::shared().setMonitoringEnabled(false);
    AudioSink::setSetting("null");
    fs::remove_all(dir);
  }

  // Records `seconds` of the tone into `name`.
  void record(const std::string& name, double seconds) {
    ASSERT_EQ(ptt->startRecord(name, dir.string()), kPttOK);
    ASSERT_TRUE(ptt->isRecording());
    clock->advance(seconds + 0.005);  // past the last tick
    ASSERT_EQ(ptt->stopRecord(), kPttOK);
    ASSERT_FALSE(ptt->isRecording());
  }
  // Samples written to the sink so far.
  std::size_t playedSamples() {
    auto bytes = readAll(wav);
    return bytes.size() < 44 ? 0 : (bytes.size() - 44) / 2;
  }
  void turn() { pf::core::RunLoop::current()->runFor(0); }

  std::shared_ptr<pf::core::VirtualClock> clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped{clock};
  fs::path dir;
  fs::path wav;
  std::unique_ptr<pttController> ptt;
  std::mutex m;
  std::vector<std::uint8_t> reported;
  int reports = 0;
  std::vector<int> ends;
};

}  // namespace

// Each voice state: plain 4.75 kbit/s frames at 8000 Hz, or 12.2 kbit/s
// frames through the effect raising or lowering the 440 Hz tone by seven
// semitones; the buffer callback reports exactly the frames written.
TEST_F(VoiceClipTest, RecordsTheToneInEachVoiceState) {
  struct Case {
    int state;
    std::uint8_t header;
    std::size_t frameBytes;
    double hz;
  };
  const Case cases[] = {{0, 0x04, 13, 440.0}, {1, 0x3C, 32, 440.0 * std::pow(2.0, 7 / 12.0)},
                        {2, 0x3C, 32, 440.0 * std::pow(2.0, -7 / 12.0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ASSERT_EQ(ptt->curVoiceState(), c.state);
    {
      std::lock_guard<std::mutex> g(m);
      reported.clear();
    }
    std::string name = "clip" + std::to_string(c.state) + ".amr";
    record(name, 2.0);
    auto bytes = readAll(dir / name);
    Frames f = parse(bytes);
    EXPECT_TRUE(f.magic);
    EXPECT_TRUE(f.whole);
    if (c.state == 0) {
      EXPECT_EQ(f.headers.size(), 100u);  // four half-second buffers
    } else {
      EXPECT_NEAR(static_cast<double>(f.headers.size()), 100.0, 4.0);
    }
    EXPECT_TRUE(std::all_of(f.headers.begin(), f.headers.end(), [&](std::uint8_t h) { return h == c.header; }));
    EXPECT_EQ(bytes.size(), 6 + f.headers.size() * c.frameBytes);
    {
      std::lock_guard<std::mutex> g(m);
      EXPECT_EQ(reported, std::vector<std::uint8_t>(bytes.begin() + 6, bytes.end()));
    }
    EXPECT_NEAR(clipFrequency(bytes), c.hz, c.hz * 0.03);
    EXPECT_EQ(ptt->getSoundFileTime(name), static_cast<long>(f.headers.size() * 20));
    ptt->changeVoicePitch();
  }
  EXPECT_EQ(ptt->curVoiceState(), 0);
}

// A long plain recording goes out in chunks: a report for each buffer, each
// the frames written since the last intermediate write.
TEST_F(VoiceClipTest, ReportsAreTheTailsOfTheChunkWrites) {
  record("long.amr", 10.0);
  auto bytes = readAll(dir / "long.amr");
  EXPECT_EQ(bytes.size(), 6u + 500u * 13u);
  std::lock_guard<std::mutex> g(m);
  EXPECT_EQ(reports, 20);
  // 25 frames a buffer never reach the 3776-byte chunk: each report is a buffer.
  EXPECT_EQ(reported.size(), 500u * 13u);
}

// The level meter reads the tone while recording, 0 otherwise.
TEST_F(VoiceClipTest, RecordLevelWhileRecording) {
  EXPECT_EQ(ptt->getRecordAveragePower(), 0.0f);
  ASSERT_EQ(ptt->startRecord("level.amr", dir.string()), kPttOK);
  clock->advance(0.1);
  EXPECT_NEAR(ptt->getRecordAveragePower(), 0.5 / std::sqrt(2.0), 0.02);
  ASSERT_EQ(ptt->stopRecord(), kPttOK);
  EXPECT_EQ(ptt->getRecordAveragePower(), 0.0f);
}

// Playback writes 20 ms of samples for every frame the clip length counts,
// in that much virtual time, and reports 0 when the clip runs out; the
// playing flag stays set, and the next start runs the stop path first.
TEST_F(VoiceClipTest, PlaybackLengthEqualsTheClipLength) {
  record("a.amr", 1.5);
  long ms = ptt->getSoundFileTime("a.amr");
  ASSERT_EQ(ms, 1500);  // three whole buffers
  const double t0 = pf::core::monotonicNow();
  ASSERT_EQ(ptt->startPlay("a.amr", dir.string()), kPttOK);
  EXPECT_TRUE(ptt->isPlaying());
  double endedAt = 0;
  for (int i = 0; i < 200 && ends.empty(); ++i) {
    clock->advance(0.02);
    if (!ends.empty()) endedAt = pf::core::monotonicNow();
  }
  ASSERT_EQ(ends, std::vector<int>{0});
  EXPECT_EQ(playedSamples(), static_cast<std::size_t>(ms) * 8);
  EXPECT_NEAR(endedAt - t0, ms / 1000.0, 0.021);
  EXPECT_TRUE(ptt->isPlaying());
  ASSERT_EQ(ptt->startPlay(), kPttOK);
  clock->advance(2.0);
  turn();
  EXPECT_EQ(ends, (std::vector<int>{0, 0}));
  EXPECT_EQ(playedSamples(), static_cast<std::size_t>(ms) * 16);
}

// Play pressed again while playing stops the clip (end report 1); a new
// start of the same clip plays it whole again.
TEST_F(VoiceClipTest, PressingPlayWhilePlayingStopsAndRestarts) {
  record("b.amr", 1.0);
  ASSERT_EQ(ptt->startPlay("b.amr", dir.string()), kPttOK);
  clock->advance(0.2);
  ASSERT_EQ(ptt->stopPlay(), kPttOK);
  EXPECT_FALSE(ptt->isPlaying());
  turn();
  EXPECT_EQ(ends, std::vector<int>{1});
  ASSERT_EQ(ptt->startPlay(), kPttOK);
  clock->advance(0.2);
  ASSERT_EQ(ptt->startPlay("b.amr"), kPttOK);  // stops, then starts anew
  turn();
  EXPECT_EQ(ends, (std::vector<int>{1, 1}));
  EXPECT_TRUE(ptt->isPlaying());
  clock->advance(1.1);
  EXPECT_EQ(ends, (std::vector<int>{1, 1, 0}));
}

// Starting a recording stops playback (end report 1) and starting playback
// stops a recording, which leaves a whole clip.
TEST_F(VoiceClipTest, RecordingAndPlayingExcludeEachOther) {
  record("c.amr", 1.0);
  ASSERT_EQ(ptt->startPlay("c.amr", dir.string()), kPttOK);
  clock->advance(0.1);
  ASSERT_EQ(ptt->startRecord("d.amr"), kPttOK);
  turn();
  EXPECT_EQ(ends, std::vector<int>{1});
  EXPECT_TRUE(ptt->isRecording());
  EXPECT_FALSE(DeviceProximity::shared().isMonitoringEnabled());
  clock->advance(1.005);
  ASSERT_EQ(ptt->startPlay("c.amr"), kPttOK);
  EXPECT_FALSE(ptt->isRecording());
  EXPECT_TRUE(ptt->isPlaying());
  Frames f = parse(readAll(dir / "d.amr"));
  EXPECT_TRUE(f.magic && f.whole);
  EXPECT_EQ(f.headers.size(), 50u);
  clock->advance(2.0);
  EXPECT_EQ(ends, (std::vector<int>{1, 0}));
}

// Clips of 6 bytes or fewer are not played; bytes that are no frame header
// (Q bit clear, frame types 8 to 15) are skipped: length 0, nothing played,
// end report 0; a truncated last frame does not count.
TEST_F(VoiceClipTest, ShortAndGarbageClips) {
  writeBytes(dir / "empty.amr", {});
  writeBytes(dir / "magic.amr", {'#', '!', 'A', 'M', 'R', '\n'});
  for (const char* name : {"empty.amr", "magic.amr"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ptt->startPlay(name, dir.string()), kPttErrorClipTooShort);
    EXPECT_FALSE(ptt->isPlaying());
    EXPECT_EQ(ptt->getSoundFileTime(name), 0);
  }
  std::vector<std::uint8_t> garbage = {'#', '!', 'A', 'M', 'R', '\n'};
  for (int i = 0; i < 200; ++i) garbage.push_back(static_cast<std::uint8_t>((i % 2) ? 0x00 : 0x44 + (i % 8) * 8));
  // 0x00: Q clear; 0x44..0x7C: frame types 8 to 15
  writeBytes(dir / "garbage.amr", garbage);
  EXPECT_EQ(ptt->getSoundFileTime("garbage.amr"), 0);
  ASSERT_EQ(ptt->startPlay("garbage.amr"), kPttOK);
  clock->advance(0.1);
  EXPECT_EQ(ends, std::vector<int>{0});
  EXPECT_EQ(playedSamples(), 0u);

  // Two whole FT 0 frames among stray bytes, then a cut one.
  std::vector<std::uint8_t> mixed = {'#', '!', 'A', 'M', 'R', '\n', 0x00, 0x84};
  for (int k = 0; k < 2; ++k) {
    mixed.push_back(0x04);
    mixed.insert(mixed.end(), 12, 0x55);
  }
  mixed.push_back(0x04);
  mixed.insert(mixed.end(), 5, 0x55);
  writeBytes(dir / "mixed.amr", mixed);
  EXPECT_EQ(ptt->getSoundFileTime("mixed.amr"), 40);
  ends.clear();
  ASSERT_EQ(ptt->startPlay("mixed.amr"), kPttOK);
  clock->advance(0.2);
  EXPECT_EQ(ends, std::vector<int>{0});
  EXPECT_EQ(playedSamples(), 320u);
}

// A clip that cannot be opened or created gives a code and leaves nothing
// running; the controller stays usable.
TEST_F(VoiceClipTest, FailedStartsReleaseEverything) {
  std::int32_t code = ptt->startPlay("missing.amr", dir.string());
  EXPECT_NE(code, kPttOK);
  EXPECT_NE(code, kPttErrorClipTooShort);
  EXPECT_FALSE(ptt->isPlaying());
  code = ptt->startRecord("x.amr", (dir / "no" / "such").string());
  EXPECT_NE(code, kPttOK);
  EXPECT_FALSE(ptt->isRecording());
  EXPECT_FALSE(fs::exists(dir / "no"));
  record("ok.amr", 0.5);
  EXPECT_EQ(ptt->getSoundFileTime("ok.amr"), 500);
}

// A clip file that takes no data (a full disk): the failure is kept as the
// recording's error on its thread, the recording goes on and stops cleanly.
TEST_F(VoiceClipTest, WriteFailuresOnTheRecordingThreadAreKept) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(ptt->startRecord("full", "/dev"), kPttOK);
  EXPECT_EQ(ptt->recordError(), kPttOK);
  clock->advance(1.005);
  EXPECT_TRUE(ptt->isRecording());
  EXPECT_EQ(ptt->recordError(), kPttErrorFileWrite);
  EXPECT_EQ(ptt->stopRecord(), kPttOK);
  EXPECT_FALSE(ptt->isRecording());
  record("after.amr", 0.5);
  EXPECT_EQ(ptt->recordError(), kPttOK);
}

// Only plain file names are used: nothing is created or read elsewhere.
TEST_F(VoiceClipTest, NamesMustBePlainFileNames) {
  fs::create_directories(dir / "sub");
  ptt->setPttPath((dir / "sub").string());
  writeBytes(dir / "outside.amr", {'#', '!', 'A', 'M', 'R', '\n', 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  const std::string bad[] = {"../outside.amr", "a/b.amr", "..", ".", std::string("a\0b.amr", 7), "x..amr"};
  for (const std::string& name : bad) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ptt->startRecord(name), kPttErrorInvalidName);
    EXPECT_FALSE(ptt->isRecording());
    EXPECT_EQ(ptt->startPlay(name), kPttErrorInvalidName);
    EXPECT_FALSE(ptt->isPlaying());
    EXPECT_EQ(ptt->getSoundFileTime(name), 0);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator()), 0);
  EXPECT_EQ(readAll(dir / "outside.amr").size(), 19u);
  EXPECT_TRUE(pttController::isPlainFileName("clip-1.amr"));
}

// The route while a clip plays, by headset and sensor: the loudspeaker when
// far, the earpiece when near, a headset never overridden; after playback
// ended near, going far switches monitoring off.
TEST_F(VoiceClipTest, RouteAndProximityTable) {
  auto& session = AudioSession::shared();
  auto& device = DeviceProximity::shared();
  EXPECT_EQ(session.category(), "AVAudioSessionCategoryPlayAndRecord");
  EXPECT_EQ(session.audioRoute(), "SpeakerAndMicrophone");
  record("r.amr", 1.0);
  struct Row {
    const char* headset;  // null: none
    bool near;
    const char* route;
  };
  const Row rows[] = {
      {nullptr, false, "SpeakerAndMicrophone"},
      {nullptr, true, "ReceiverAndMicrophone"},
      {"HeadsetInOut", false, "HeadsetInOut"},
      {"HeadsetInOut", true, "HeadsetInOut"},
      {"HeadphonesAndMicrophone", false, "HeadphonesAndMicrophone"},
      {"HeadphonesAndMicrophone", true, "HeadphonesAndMicrophone"},
      {"LineOut", false, "SpeakerAndMicrophone"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.headset ? row.headset : "none") + (row.near ? " near" : " far"));
    ends.clear();
    ASSERT_EQ(ptt->startPlay("r.amr", dir.string()), kPttOK);
    EXPECT_TRUE(device.isMonitoringEnabled());
    device.setSensorNear(false);
    if (row.headset) session.connectHeadset(row.headset);
    device.setSensorNear(row.near);
    EXPECT_EQ(session.audioRoute(), row.route);
    // The opposite sensor state and back again.
    device.setSensorNear(!row.near);
    device.setSensorNear(row.near);
    EXPECT_EQ(session.audioRoute(), row.route);
    ASSERT_EQ(ptt->stopPlay(), kPttOK);
    turn();
    EXPECT_EQ(ends, std::vector<int>{1});
    EXPECT_FALSE(device.isMonitoringEnabled());
    session.disconnectHeadset();
  }
  // Unplugging the headset while near keeps the earpiece.
  ASSERT_EQ(ptt->startPlay("r.amr", dir.string()), kPttOK);
  device.setSensorNear(false);
  session.connectHeadset("HeadsetInOut");
  device.setSensorNear(true);
  session.disconnectHeadset();
  EXPECT_EQ(session.audioRoute(), "ReceiverAndMicrophone");
  // The clip runs out near the face: monitoring stays on until far.
  ends.clear();
  clock->advance(2.0);
  EXPECT_EQ(ends, std::vector<int>{0});
  EXPECT_TRUE(device.isMonitoringEnabled());
  device.setSensorNear(false);
  EXPECT_EQ(session.audioRoute(), "SpeakerAndMicrophone");
  EXPECT_FALSE(device.isMonitoringEnabled());
}

TEST(CAXException, CodesPrintAsFourCharactersWhenPrintable) {
  EXPECT_EQ(CAXException::formatError(0x73746F70), "'stop'");
  EXPECT_EQ(CAXException::formatError(-66687), "-66687");
  std::string longText(300, 'x');
  CAXException e(longText.c_str(), 5);
  EXPECT_EQ(std::string(e.operation()).size(), 255u);
}

TEST(CRingBuffer, ReadsOnlyWhatIsStoredAcrossTheWrap) {
  CRingBuffer ring(8);
  std::uint8_t in[6] = {1, 2, 3, 4, 5, 6}, out[8] = {};
  ASSERT_TRUE(ring.write(in, 6));
  ASSERT_TRUE(ring.read(out, 4));
  ASSERT_TRUE(ring.write(in, 6));  // wraps
  EXPECT_FALSE(ring.write(in, 1));
  EXPECT_FALSE(ring.read(out, 9));
  ASSERT_TRUE(ring.read(out, 8));
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), (std::vector<std::uint8_t>{5, 6, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ring.size(), 0u);
}
