#include "pf/media/AudioFileStream.h"
#include "pf/media/AudioFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#if defined(__has_include)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include "audio_fixtures.h"

using namespace pf::media;

namespace {

struct Collector : AudioFileStreamListener {
  std::vector<FileStreamProperty> properties;
  std::string packetBytes;
  std::vector<std::uint32_t> sizes;
  void propertyChanged(AudioFileStream&, FileStreamProperty p) override { properties.push_back(p); }
  void packets(AudioFileStream&, const std::uint8_t* data, std::uint32_t, std::uint32_t n,
               const AudioStreamPacketDescription* d) override {
    for (std::uint32_t i = 0; i < n; ++i) {
      packetBytes.append(reinterpret_cast<const char*>(data + d[i].startOffset), d[i].dataByteSize);
      sizes.push_back(d[i].dataByteSize);
    }
  }
};

AudioStatus feed(AudioFileStream& s, const std::string& bytes, std::size_t chunk, std::size_t from = 0,
                 bool discontinuity = false) {
  for (std::size_t at = from; at < bytes.size(); at += chunk) {
    AudioStatus st = s.parseBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                                  std::min(chunk, bytes.size() - at), discontinuity && at == from);
    if (st != kAudioOK) return st;
  }
  return kAudioOK;
}

struct FixtureCase {
  const char* name;
  std::int64_t dataOffset;
  std::size_t packets;
  bool vbr;
};

}  // namespace

class ParserFixtures : public ::testing::TestWithParam<FixtureCase> {};

// Every fixture, fed in pieces of several sizes, gives the same packets: the
// file from its data offset, frame by frame (a variable-rate file's info
// frame is read, not handed out), with the format and offset reported first.
TEST_P(ParserFixtures, PacketsAndPropertiesDoNotDependOnPieceSize) {
  const FixtureCase c = GetParam();
  std::string file = nrtest::audioFixture(c.name);
  ASSERT_FALSE(file.empty());
  std::string firstBytes;
  for (std::size_t chunk : {std::size_t{1}, std::size_t{333}, std::size_t{2048}, file.size()}) {
    SCOPED_TRACE(chunk);
    Collector col;
    std::unique_ptr<AudioFileStream> s;
    ASSERT_EQ(AudioFileStream::open(col, kAudioFileMP3Type, s), kAudioOK);
    ASSERT_EQ(feed(*s, file, chunk), kAudioOK);
    ASSERT_GE(col.properties.size(), 3u);
    EXPECT_EQ(col.properties[0], FileStreamProperty::DataFormat);
    EXPECT_EQ(col.properties[1], FileStreamProperty::DataOffset);
    EXPECT_EQ(col.properties[2], FileStreamProperty::ReadyToProducePackets);
    std::int64_t offset = -1;
    ASSERT_EQ(s->dataOffset(offset), kAudioOK);
    EXPECT_EQ(offset, c.dataOffset);
    AudioStreamBasicDescription f;
    ASSERT_EQ(s->dataFormat(f), kAudioOK);
    EXPECT_EQ(f.sampleRate, 44100.0);
    EXPECT_EQ(f.formatID, kAudioFormatMPEGLayer3);
    EXPECT_EQ(f.framesPerPacket, 1152u);
    EXPECT_EQ(f.channelsPerFrame, 1u);
    EXPECT_EQ(col.sizes.size(), c.packets);
    // the packets are the file's bytes from the first audio frame on
    EXPECT_EQ(col.packetBytes, file.substr(static_cast<std::size_t>(offset)));
    std::uint32_t bound = 0;
    ASSERT_EQ(s->packetSizeUpperBound(bound), kAudioOK);
    EXPECT_GE(bound, *std::max_element(col.sizes.begin(), col.sizes.end()));
    if (firstBytes.empty()) firstBytes = col.packetBytes;
    EXPECT_EQ(col.packetBytes, firstBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParserFixtures,
                         ::testing::Values(FixtureCase{"tone_cbr.mp3", 0, 155, false},
                                           FixtureCase{"tone_cbr_id3.mp3", 512, 155, false},
                                           FixtureCase{"tone_vbr.mp3", 417, 193, true},
                                           FixtureCase{"tone_vbr_id3.mp3", 929, 193, true},
                                           FixtureCase{"tone_short.mp3", 0, 21, false}));

// Offsets of parsed packets are exact; on a variable-rate stream a packet
// not yet seen is estimated, on a constant one it is computed.
TEST(AudioFileStream, SeekOffsetsExactForSeenPacketsEstimatedAheadOnVbr) {
  for (const char* name : {"tone_cbr_id3.mp3", "tone_vbr_id3.mp3"}) {
    SCOPED_TRACE(name);
    std::string file = nrtest::audioFixture(name);
    Collector col;
    std::unique_ptr<AudioFileStream> s;
    ASSERT_EQ(AudioFileStream::open(col, kAudioFileMP3Type, s), kAudioOK);
    // the first half only
    ASSERT_EQ(s->parseBytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size() / 2, false), kAudioOK);
    std::size_t seen = col.sizes.size();
    ASSERT_GT(seen, 20u);
    std::int64_t at = 0;
    bool estimated = true;
    ASSERT_EQ(s->seek(10, at, estimated), kAudioOK);
    std::int64_t expect = 0;
    for (int i = 0; i < 10; ++i) expect += col.sizes[static_cast<std::size_t>(i)];
    EXPECT_EQ(at, expect);
    EXPECT_FALSE(estimated);
    ASSERT_EQ(s->seek(static_cast<std::int64_t>(seen) + 30, at, estimated), kAudioOK);
    bool vbr = std::string(name).find("vbr") != std::string::npos;
    EXPECT_EQ(estimated, vbr);
    EXPECT_GT(at, expect);
    EXPECT_LT(at, static_cast<std::int64_t>(file.size()));
  }
}

// After a discontinuity (a download resumed mid-file) the parser finds the
// next frame and goes on; the data offset is not reported again.
TEST(AudioFileStream, DiscontinuityResyncsOnTheNextFrame) {
  std::string file = nrtest::audioFixture("tone_cbr.mp3");
  Collector whole;
  {
    std::unique_ptr<AudioFileStream> s;
    ASSERT_EQ(AudioFileStream::open(whole, kAudioFileMP3Type, s), kAudioOK);
    ASSERT_EQ(feed(*s, file, 2048), kAudioOK);
  }
  Collector col;
  std::unique_ptr<AudioFileStream> s;
  ASSERT_EQ(AudioFileStream::open(col, kAudioFileMP3Type, s), kAudioOK);
  ASSERT_EQ(feed(*s, file.substr(0, 4000), 2048), kAudioOK);
  std::size_t before = col.sizes.size();
  // resume in the middle of a frame
  ASSERT_EQ(feed(*s, file, 2048, 20000 + 77, true), kAudioOK);
  EXPECT_EQ(std::count(col.properties.begin(), col.properties.end(), FileStreamProperty::DataOffset), 1);
  ASSERT_GT(col.sizes.size(), before + 50);
  // what comes after the jump is the whole file's tail
  std::string tail = col.packetBytes.substr(col.packetBytes.size() - 5000);
  EXPECT_NE(whole.packetBytes.find(tail), std::string::npos);
  EXPECT_EQ(whole.packetBytes.substr(whole.packetBytes.size() - 5000), tail);
}

namespace {

// A damaged stream: the ID3v2 tag of tone_cbr_id3.mp3 with 220 bytes of its
// padding gone, its header still announcing 502 bytes, so that the tag's
// announced end falls inside an audio frame; cut to 3,183 bytes. The frame
// parser used to lose its place when a piece ended inside the tag and found
// the frame the tag covers (12 packets in 200-byte pieces, 11 whole).
std::string tagOverlappingAFrame() {
  const std::string file = nrtest::audioFixture("tone_cbr_id3.mp3");
  return (file.substr(0, 49) + file.substr(49 + 220)).substr(0, 3183);
}

// A short stream (the first nine frames of tone_cbr.mp3) behind a broken tag
// header: "ID3", a version, the revision 0xFF, then bytes that read as a frame
// header of their own (0xFF 0xFF 0x00 0x6D). The frame parser dropped the ten
// bytes when it had them at once, but in pieces only the first four, and then
// took the rest for a frame header and found nothing of the stream (found by
// the MP3 fuzz target).
std::string brokenTagHeaderBeforeAShortStream() {
  return std::string{'I', 'D', '3', 3, '\xff', '\xff', 0, 0x6d, 0, 0} +
         nrtest::audioFixture("tone_cbr.mp3").substr(0, 2000);
}

struct DamagedStream {
  const char* name;
  std::string (*bytes)();
  std::size_t size;
  std::size_t packets;
  std::int64_t firstOffset;  // the data offset, or the least one where it is not exact
  bool exactOffset;
};

}  // namespace

// Whatever the pieces, a damaged stream gives the same packets, the first at
// its data offset; the file reader finds the same.
TEST(AudioFileStream, APacketCountDoesNotDependOnThePiecesOfADamagedStream) {
  const DamagedStream cases[] = {
      {"a tag overlapping a frame (after the tag's announced end)", tagOverlappingAFrame, 3183, 11, 512, false},
      {"a broken tag header (dropped whole)", brokenTagHeaderBeforeAShortStream, 2010, 9, 10, true},
  };
  for (const DamagedStream& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.bytes();
    ASSERT_EQ(bytes.size(), c.size);
    std::string first;
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{200}, std::size_t{512},
                              bytes.size()}) {
      SCOPED_TRACE(chunk);
      Collector col;
      std::unique_ptr<AudioFileStream> s;
      ASSERT_EQ(AudioFileStream::open(col, kAudioFileMP3Type, s), kAudioOK);
      ASSERT_EQ(feed(*s, bytes, chunk), kAudioOK);
      EXPECT_EQ(col.sizes.size(), c.packets);
      std::int64_t offset = -1;
      ASSERT_EQ(s->dataOffset(offset), kAudioOK);
      if (c.exactOffset)
        EXPECT_EQ(offset, c.firstOffset);
      else
        EXPECT_GE(offset, c.firstOffset) << "nothing inside the tag";
      EXPECT_TRUE(col.packetBytes.substr(0, 205) == bytes.substr(static_cast<std::size_t>(offset), 205))
          << "the first packet is the bytes at the data offset";
      if (first.empty()) first = col.packetBytes;
      EXPECT_TRUE(col.packetBytes == first) << "the same packets as in pieces of 1";
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string path =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/damaged_tag_" + std::to_string(::getpid()) + ".mp3";
    {
      std::ofstream out(path, std::ios::binary);
      out << bytes;
    }
    std::unique_ptr<AudioFile> file;
    ASSERT_EQ(AudioFile::openForReading(path, file), kAudioOK);
    EXPECT_EQ(file->audioDataPacketCount(), c.packets);
    std::remove(path.c_str());
  }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NR_TEST_MALLOC_HOOKS 1
#endif
#endif

#ifdef NR_TEST_MALLOC_HOOKS
namespace {
std::atomic<std::size_t> largestAllocation{0};
void noteAllocation(const volatile void*, std::size_t size) {
  std::size_t seen = largestAllocation.load();
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
  }
}
void noteFree(const volatile void*) {}
}  // namespace
#endif

// A tag that announces 256 MiB is skipped as its bytes pass, never taken into
// memory (the frame parser used to allocate the announced size for every
// piece fed until the tag was whole).
TEST(AudioFileStream, ATagIsSkippedWithoutTakingWhatItAnnounces) {
#ifndef NR_TEST_MALLOC_HOOKS
  GTEST_SKIP() << "allocations are watched through the sanitizer's hooks";
#else
  std::string bytes = {'I', 'D', '3', 3, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f};
  bytes.resize(256 * 1024, '\0');
  Collector col;
  std::unique_ptr<AudioFileStream> s;
  ASSERT_EQ(AudioFileStream::open(col, kAudioFileMP3Type, s), kAudioOK);
  largestAllocation = 0;
  __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree);
  const AudioStatus fed = feed(*s, bytes, 1000);
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  EXPECT_EQ(fed, kAudioOK);
  EXPECT_TRUE(col.sizes.empty());
  EXPECT_LT(largestAllocation.load(), std::size_t{1} << 20);
  // A stream that follows its leading tags is framed from its first frame.
  std::string tagged = nrtest::audioFixture("tone_cbr.mp3");
  tagged.insert(0, std::string{'I', 'D', '3', 4, 0, 0x10, 0, 0, 1, 0} + std::string(128 + 10, 'x'));
  Collector after;
  std::unique_ptr<AudioFileStream> t;
  ASSERT_EQ(AudioFileStream::open(after, kAudioFileMP3Type, t), kAudioOK);
  ASSERT_EQ(feed(*t, tagged, 100), kAudioOK);
  EXPECT_EQ(after.sizes.size(), 155u);
  std::int64_t offset = -1;
  ASSERT_EQ(t->dataOffset(offset), kAudioOK);
  EXPECT_EQ(offset, 10 + 128 + 10) << "header, body and footer";
#endif
}

// Bytes that hold no MPEG audio are refused (or yield nothing), never packets.
TEST(AudioFileStream, GarbageYieldsNoPackets) {
  std::mt19937 rng(7);
  std::string garbage(64 * 1024, '\0');
  for (auto& ch : garbage) ch = static_cast<char>(rng() & 0x7f);  // no 0xFF sync bytes
  Collector col;
  std::unique_ptr<AudioFileStream> s;
  ASSERT_EQ(AudioFileStream::open(col, kAudioFileMP3Type, s), kAudioOK);
  AudioStatus st = feed(*s, garbage, 2048);
  EXPECT_TRUE(col.sizes.empty());
  EXPECT_TRUE(col.properties.empty());
  std::uint32_t bound = 0;
  EXPECT_EQ(s->packetSizeUpperBound(bound), kAudioFileStreamDataUnavailable);
  (void)st;
}

TEST(AudioFileStream, ClosedParserRefusesBytes) {
  Collector col;
  std::unique_ptr<AudioFileStream> s;
  ASSERT_EQ(AudioFileStream::open(col, kAudioFileMP3Type, s), kAudioOK);
  EXPECT_EQ(s->close(), kAudioOK);
  std::uint8_t b[4] = {0xff, 0xfb, 0x50, 0xc4};
  EXPECT_EQ(s->parseBytes(b, 4, false), kAudioFileNotOpen);
  EXPECT_EQ(s->close(), kAudioFileNotOpen);
}
