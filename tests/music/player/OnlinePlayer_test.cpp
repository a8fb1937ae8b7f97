#include "music/OnlinePlayer.h"

#include <gtest/gtest.h>

#include "pf/media/AudioFile.h"
#include "player_harness.h"
#include "tls_front.h"

using musictest::PlayerTest;
using Fault = nrtest::MusicFileServer::Fault;

namespace {

const std::string kFailed = "播放当前网络歌曲失败.";

bool contains(const std::vector<int>& seq, const std::vector<int>& sub) {
  std::size_t at = 0;
  for (int v : seq)
    if (at < sub.size() && v == sub[at]) ++at;
  return at == sub.size();
}

Fault cutAfter(std::size_t bytes) {
  Fault f;
  f.kind = Fault::Kind::CutAfter;
  f.bytes = bytes;
  return f;
}

Fault fault(Fault::Kind kind) {
  Fault f;
  f.kind = kind;
  return f;
}

}  // namespace

// A song streams to the end: waiting for data, queue starting, playing,
// stopping, stopped, back to idle with one finish event; the sound is the
// file decoded directly, sample for sample.
TEST_F(PlayerTest, StreamsASongToTheEndLikeADirectDecode) {
  std::string song = longSong();
  server_.setFile("/song.mp3", song);
  auto p = streamingPlayer(server_.url("/song.mp3"));
  EXPECT_EQ(p->getState(), kPlayStateReady);
  p->onPlay();
  ASSERT_TRUE(playUntil(p, [&] { return p->state() == OnlinePlayer::AS_PLAYING; }, 5));
  EXPECT_EQ(p->getState(), kPlayStatePlaying);
  EXPECT_TRUE(p->isPlaying());
  EXPECT_EQ(p->fileLength(), static_cast<std::int64_t>(song.size()));
  EXPECT_NEAR(p->getDuration(), 4 * 155 * 1152 / 44100.0, 0.15);  // from the whole-byte average packet size
  double before = p->getCurrTime();
  clock_->advance(1.0);
  EXPECT_NEAR(p->getCurrTime() - before, 1.0, 0.03);
  ASSERT_TRUE(playUntil(p, [&] { return finished(p); }, 30));
  EXPECT_EQ(recorder_->count(kPlayEventFinished), 1);
  EXPECT_EQ(recorder_->count(kPlayEventError), 0);
  EXPECT_TRUE(contains(recorder_->states(), {2, 5, 8, 0})) << ::testing::PrintToString(recorder_->states());
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Cookie"), "voririded_fromtag=18");
  EXPECT_EQ(requests[0].header("Referer"), "127.0.0.1");
  EXPECT_FALSE(requests[0].header("Range"));
  auto ref = nrtest::referenceDecode(writeTemp("long.mp3", song));
  auto played = playedSamples();
  ASSERT_EQ(played.size(), ref.size());
  EXPECT_TRUE(played == ref);
}

// Fewer packets than 15 buffers: nothing starts before the end of the
// stream; then the last buffer goes out, the queue starts, plays out and the
// player finishes.
TEST_F(PlayerTest, ASongShorterThanTheStartThresholdPlaysAtTheEndOfTheStream) {
  std::string song = nrtest::audioFixture("tone_short.mp3");
  server_.setFile("/short.mp3", song);
  auto p = streamingPlayer(server_.url("/short.mp3"));
  p->onPlay();
  ASSERT_TRUE(playUntil(p, [&] { return finished(p); }, 5));
  EXPECT_TRUE(contains(recorder_->states(), {2, 8, 0})) << ::testing::PrintToString(recorder_->states());
  EXPECT_EQ(recorder_->count(kPlayEventFinished), 1);
  EXPECT_EQ(recorder_->count(kPlayEventError), 0);
  auto ref = nrtest::referenceDecode(nrtest::audioFixturePath("tone_short.mp3"));
  EXPECT_TRUE(playedSamples() == ref);
}

// A body cut short well before the end is resumed with a range from the byte
// reached, and the sound has no gap.
TEST_F(PlayerTest, ABodyCutShortIsResumedByRangeWithoutAGap) {
  std::string song = longSong();
  server_.setFile("/song.mp3", song);
  server_.enqueueFault(cutAfter(40000));
  auto p = streamingPlayer(server_.url("/song.mp3"));
  p->onPlay();
  ASSERT_TRUE(playUntil(p, [&] { return finished(p); }, 30));
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("Range"), "bytes=40000-" + std::to_string(song.size()));
  EXPECT_EQ(recorder_->count(kPlayEventError), 0);
  auto ref = nrtest::referenceDecode(writeTemp("long.mp3", song));
  auto played = playedSamples();
  ASSERT_EQ(played.size(), ref.size());
  EXPECT_TRUE(played == ref);
}

// A stalled download drains the buffers: the player buffers (the queue
// paused) and plays on once 15 buffers are queued again.
TEST_F(PlayerTest, AStallBuffersAndResumes) {
  std::string song = longSong();
  server_.setFile("/song.mp3", song);
  server_.enqueueFault(cutAfter(30000));
  server_.enqueueFault(fault(Fault::Kind::Stall));
  auto p = streamingPlayer(server_.url("/song.mp3"));
  p->onPlay();
  ASSERT_TRUE(playUntil(p, [&] { return p->state() == OnlinePlayer::AS_PLAYING; }, 5));
  // the ranged restart stalls: the buffers run dry
  ASSERT_TRUE(playUntil(p, [&] { return p->state() == OnlinePlayer::AS_BUFFERING; }, 20, false));
  EXPECT_EQ(p->getState(), kPlayStateBuffering);
  EXPECT_TRUE(p->isPlaying());
  double at = p->getCurrTime();
  clock_->advance(2.0);
  EXPECT_EQ(p->getCurrTime(), at);  // the queue is paused
  // The ranged restart has reached the server (buffering says only that the
  // buffers ran dry): a release before it arrived would leave it stalled.
  ASSERT_TRUE(nrtest::spinUntil([&] { return server_.requestCount() >= 2; }));
  server_.release();
  ASSERT_TRUE(playUntil(p, [&] { return finished(p); }, 30));
  EXPECT_TRUE(contains(recorder_->states(), {5, 6, 5, 0}));
  EXPECT_EQ(recorder_->count(kPlayEventError), 0);
  auto ref = nrtest::referenceDecode(writeTemp("long.mp3", song));
  EXPECT_TRUE(playedSamples() == ref);
}

// A connection lost once is answered by reopening at the current time; lost
// twice in a row it is error 7.
TEST_F(PlayerTest, AConnectionLostOnceReopensTwiceInARowFails) {
  struct Case {
    int drops;
    bool fails;
  };
  for (Case c : {Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.drops);
    recorder_ = std::make_shared<musictest::Recorder>();
    nrtest::MusicFileServer server;
    std::string song = longSong();
    server.setFile("/song.mp3", song);
    server.enqueueFault(cutAfter(40000));  // the ranged restart then meets the drops
    for (int i = 0; i < c.drops; ++i) server.enqueueFault(fault(Fault::Kind::Drop));
    auto p = streamingPlayer(server.url("/song.mp3"));
    p->onPlay();
    if (c.fails) {
      ASSERT_TRUE(playUntil(p, [&] { return p->state() == OnlinePlayer::AS_INITIALIZED && p->errorCode() != 0; }, 30));
      EXPECT_EQ(p->errorCode(), OnlinePlayer::AS_AUDIO_DATA_NOT_FOUND);
      EXPECT_EQ(p->getState(), kPlayStateFailed);
      EXPECT_EQ(recorder_->count(kPlayEventFinished), 0);
      ASSERT_GE(recorder_->count(kPlayEventError), 1);
      EXPECT_EQ(server.requestCount(), 3u);
    } else {
      ASSERT_TRUE(playUntil(p, [&] { return finished(p); }, 30));
      EXPECT_EQ(p->errorCode(), 0);
      EXPECT_EQ(recorder_->count(kPlayEventError), 0);
      auto requests = server.requests();
      ASSERT_EQ(requests.size(), 3u);
      // the reopening asks from a packet boundary near the time played
      auto range = requests[2].header("Range");
      ASSERT_TRUE(range);
      EXPECT_EQ(range->rfind("bytes=", 0), 0u);
    }
    for (const auto& e : recorder_->events())
      if (e.event == kPlayEventError) {
        EXPECT_EQ(e.info, kFailed);
      }
  }
}

// Seeking: the download reopens at the byte of the wanted time (the exact
// packet offset on a constant-rate file), a second seek while one is pending
// is refused with 1.0 (and asks for nothing), and playback goes on from there
// to the end. The seek is taken at once: the clock stands still until the
// download has reopened (time moved before that plays on from before the
// wanted time), and the reopened download is held until its range was looked
// at (so the second seek finds the first one not played yet).
TEST_F(PlayerTest, SeeksOnConstantAndVariableRates) {
  struct Case {
    const char* name;
    bool vbr;
  };
  for (Case c : {Case{"tone_cbr_id3.mp3", false}, Case{"tone_vbr_id3.mp3", true}}) {
    SCOPED_TRACE(c.name);
    recorder_ = std::make_shared<musictest::Recorder>();
    nrtest::MusicFileServer server;
    std::string file = nrtest::audioFixture(c.name);
    server.setFile("/s.mp3", file);
    server.enqueueFault(fault(Fault::Kind::None));
    server.enqueueFault(fault(Fault::Kind::Held));  // the seek's download, until released
    auto p = streamingPlayer(server.url("/s.mp3"));
    p->onPlay();
    ASSERT_TRUE(playUntil(p, [&] { return p->state() == OnlinePlayer::AS_PLAYING; }, 5));
    clock_->advance(0.3);
    EXPECT_EQ(p->seek(2.5), 2.5);
    EXPECT_EQ(p->seek(1.0), 1.0);  // pending: refused
    ASSERT_TRUE(nrtest::spinUntil([&] { return server.requestCount() == 2; }));
    auto range = server.requests()[1].header("Range");
    ASSERT_TRUE(range);
    std::int64_t from = std::stoll(range->substr(6));
    if (!c.vbr) {
      std::unique_ptr<pf::media::AudioFile> af;
      ASSERT_EQ(pf::media::AudioFile::openForReading(nrtest::audioFixturePath(c.name), af), 0);
      std::vector<std::uint8_t> buf(65536);
      std::vector<pf::media::AudioStreamPacketDescription> d(200);
      std::uint32_t n = static_cast<std::uint32_t>(2.5 / (1152 / 44100.0)), bytes = 0;
      af->readPackets(0, n, buf.data(), 65536, bytes, d.data());
      EXPECT_EQ(from, 512 + static_cast<std::int64_t>(bytes));
    } else {
      double share = 2.5 / p->getDuration();
      EXPECT_NEAR(static_cast<double>(from - 929) / static_cast<double>(file.size() - 929), share, 0.05);
    }
    server.release();
    ASSERT_TRUE(playUntil(p, [&] { return finished(p); }, 10));
    EXPECT_EQ(recorder_->count(kPlayEventError), 0);
    EXPECT_EQ(recorder_->count(kPlayEventFinished), 1);
    EXPECT_EQ(server.requestCount(), 2u);  // the refused seek asked for nothing
    // about a second and a half was skipped
    auto full = nrtest::referenceDecode(nrtest::audioFixturePath(c.name)).size();
    auto played = playedSamples().size();
    pf::media::AudioSink::setSetting("wav:" + wav_);
    std::remove(wav_.c_str());
    EXPECT_LT(static_cast<double>(played), static_cast<double>(full) - 1.2 * 44100) << played << " of " << full;
    EXPECT_GT(played, 0u);
  }
}

// Without Content-Length the length is unknown: no duration, no range, and
// the song still plays to its end.
TEST_F(PlayerTest, NoContentLengthPlaysWithoutDurationOrRanges) {
  std::string song = nrtest::audioFixture("tone_cbr.mp3");
  server_.setFile("/song.mp3", song);
  server_.enqueueFault(fault(Fault::Kind::NoContentLength));
  auto p = streamingPlayer(server_.url("/song.mp3"));
  p->onPlay();
  ASSERT_TRUE(playUntil(p, [&] { return finished(p); }, 10));
  EXPECT_EQ(p->fileLength(), 0);
  EXPECT_EQ(p->getDuration(), 0);
  EXPECT_EQ(server_.requestCount(), 1u);
  EXPECT_EQ(recorder_->count(kPlayEventError), 0);
}

// Bytes that are not audio (or an error page) never queue a buffer: error 7,
// the failed state, the error text, no finish event.
TEST_F(PlayerTest, GarbageOrAMissingFileFailsWithError7) {
  std::string garbage(20000, '\0');
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) % 127);
  server_.setFile("/garbage.mp3", garbage);
  for (const char* path : {"/garbage.mp3", "/missing.mp3"}) {
    SCOPED_TRACE(path);
    recorder_ = std::make_shared<musictest::Recorder>();
    auto p = streamingPlayer(server_.url(path));
    p->onPlay();
    ASSERT_TRUE(playUntil(p, [&] { return p->errorCode() != 0 && p->state() == OnlinePlayer::AS_INITIALIZED; }, 5));
    EXPECT_EQ(p->errorCode(), OnlinePlayer::AS_AUDIO_DATA_NOT_FOUND);
    EXPECT_EQ(p->getState(), kPlayStateFailed);
    EXPECT_EQ(recorder_->count(kPlayEventFinished), 0);
    ASSERT_EQ(recorder_->count(kPlayEventError), 1);
  }
}

// An https address whose certificate cannot be verified is not played (the
// check is never turned off): the handshake is refused, error 7, and the
// file is never asked for.
TEST_F(PlayerTest, AnUnverifiableHttpsAddressFails) {
  server_.setFile("/song.mp3", nrtest::audioFixture("tone_short.mp3"));
  std::string plain = server_.url("/");
  auto port = static_cast<std::uint16_t>(std::stoi(plain.substr(plain.rfind(':') + 1)));
  nrtest::TlsFront tls(port);
  auto p = streamingPlayer(tls.url("/song.mp3"));
  p->onPlay();
  ASSERT_TRUE(nrtest::spinUntil([&] { return p->errorCode() != 0; }));
  EXPECT_EQ(p->errorCode(), OnlinePlayer::AS_AUDIO_DATA_NOT_FOUND);
  EXPECT_EQ(tls.handshakes(), 0u);
  EXPECT_EQ(server_.requestCount(), 0u);
  // The download thread winds down in its own time (real time, on a loaded
  // machine more than the clock's two seconds of steps take).
  ASSERT_TRUE(nrtest::spinUntil(
      [&] { return playUntil(p, [&] { return p->state() == OnlinePlayer::AS_INITIALIZED; }, 0.1); },
      std::chrono::seconds(20)));
  EXPECT_EQ(recorder_->count(kPlayEventFinished), 0);
}

// Stopping while playing ends the download: stopped by the owner, no finish
// event; pausing before the queue exists is error 14.
TEST_F(PlayerTest, StopWhilePlayingAndPauseBeforeTheQueue) {
  std::string song = longSong();
  server_.setFile("/song.mp3", song);
  auto p = streamingPlayer(server_.url("/song.mp3"));
  p->onPlay();
  ASSERT_TRUE(playUntil(p, [&] { return p->state() == OnlinePlayer::AS_PLAYING; }, 5));
  p->onPause();
  EXPECT_EQ(p->getState(), kPlayStatePaused);
  p->onResume();
  EXPECT_EQ(p->getState(), kPlayStatePlaying);
  p->onStop();
  ASSERT_TRUE(playUntil(p, [&] { return p->state() == OnlinePlayer::AS_INITIALIZED; }, 2));
  flushMain();
  EXPECT_EQ(p->stopReason(), OnlinePlayer::AS_STOPPING_USER_ACTION);
  EXPECT_EQ(recorder_->count(kPlayEventFinished), 0);
  EXPECT_EQ(p->getCurrTime(), 0);

  recorder_ = std::make_shared<musictest::Recorder>();
  nrtest::MusicFileServer stalled;
  stalled.setFile("/song.mp3", song);
  stalled.enqueueFault(fault(Fault::Kind::Stall));
  auto q = streamingPlayer(stalled.url("/song.mp3"));
  q->onPlay();
  q->onPause();
  EXPECT_EQ(q->errorCode(), OnlinePlayer::AS_AUDIO_QUEUE_PAUSE_FAILED);
  EXPECT_EQ(q->getState(), kPlayStateFailed);
  q->onStop();
  stalled.release();
}

TEST(OnlinePlayerHelpers, HostTypeHintsAndEscaping) {
  struct HostCase {
    const char* url;
    const char* host;
  };
  for (HostCase c : {HostCase{"http://a.b.com/x.mp3", "a.b.com"}, HostCase{"http://a.b.com:8080/x", "a.b.com"},
                     HostCase{"http://h?q=1", "h"}, HostCase{"http://plain", "plain"},
                     HostCase{"https://secure.example/x.mp3", ""}, HostCase{"ftp://x/y", ""}})
    EXPECT_EQ(OnlinePlayer::FindHost(c.url), c.host) << c.url;
  EXPECT_EQ(OnlinePlayer::hintForFileExtension("mp3"), pf::media::kAudioFileMP3Type);
  EXPECT_EQ(OnlinePlayer::hintForFileExtension("aac"), pf::media::kAudioFileAAC_ADTSType);
  EXPECT_EQ(OnlinePlayer::hintForFileExtension("ogg"), pf::media::kAudioFileMP3Type);
  auto song = std::make_shared<SongInfo>();
  song->url = "http://h/歌 1.mp3?a=b";
  EXPECT_EQ(OnlinePlayer::initWithSongInfo(song)->url(), "http://h/%E6%AD%8C%201.mp3?a=b");
  EXPECT_EQ(OnlinePlayer::initWithSongInfo(nullptr)->url(), "");
}
