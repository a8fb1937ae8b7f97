// The local file reader reads its packets from the file when asked: every
// packet, from any start, is the one the stream parser finds, and a 256 MiB
// file costs its index, not its bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio_fixtures.h"
#include "hostile_media.h"
#include "peak_memory.h"
#include "pf/media/AudioFile.h"
#include "pf/media/AudioFileStream.h"

using namespace pf::media;

namespace {

using Packet = std::string;

// Every packet the stream parser hands out for the whole file, fed in pieces.
struct StreamPackets : AudioFileStreamListener {
  std::vector<Packet> found;
  void propertyChanged(AudioFileStream&, FileStreamProperty) override {}
  void packets(AudioFileStream&, const std::uint8_t* data, std::uint32_t, std::uint32_t count,
               const AudioStreamPacketDescription* descriptions) override {
    for (std::uint32_t i = 0; i < count; ++i)
      found.emplace_back(reinterpret_cast<const char*>(data + descriptions[i].startOffset),
                           descriptions[i].dataByteSize);
  }
};

std::vector<Packet> streamPacketsOf(const std::string& bytes) {
  StreamPackets listener;
  std::unique_ptr<AudioFileStream> parser;
  EXPECT_EQ(AudioFileStream::open(listener, kAudioFileMP3Type, parser), kAudioOK);
  for (std::size_t at = 0; at < bytes.size(); at += 4096)
    parser->parseBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                       std::min<std::size_t>(4096, bytes.size() - at), false);
  return listener.found;
}

// In the test's own working folder, so that two runs at once never share a file.
// In the test's own scratch folder, never the folder the binary was started from.
std::string streamingTestPath(const std::string& leaf) {
  return (std::filesystem::path(::testing::TempDir()) / ("pid" + std::to_string(::getpid()) + "-" + leaf)).string();
}

// Removes the file at the end of the test, however it ends.
struct ScratchFile {
  std::string path;
  ~ScratchFile() { std::remove(path.c_str()); }
};

void writeStreamingTestFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An ID3v2 tag of `size` bytes of padding; the parser skips it wherever it stands.
std::string id3Tag(std::size_t size) {
  std::string tag = "ID3";
  tag += {3, 0, 0};
  for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((size >> shift) & 0x7f);
  tag += std::string(size, '\0');
  return tag;
}

// Reads `count` packets from `start` one call at a time into a buffer of
// `capacity` bytes, checking each description against the packet.
std::vector<Packet> readFrom(const AudioFile& file, std::int64_t start, std::uint32_t count, std::uint32_t capacity) {
  std::vector<Packet> out;
  std::vector<std::uint8_t> buffer(capacity);
  std::vector<AudioStreamPacketDescription> descriptions(count);
  std::uint32_t n = count, bytes = 0;
  EXPECT_EQ(file.readPackets(start, n, buffer.data(), capacity, bytes, descriptions.data()), kAudioOK);
  std::uint32_t at = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(descriptions[i].startOffset, at);
    out.emplace_back(reinterpret_cast<const char*>(buffer.data()) + at, descriptions[i].dataByteSize);
    at += descriptions[i].dataByteSize;
  }
  EXPECT_EQ(at, bytes);
  return out;
}

TEST(AudioFileStreaming, EveryPacketFromAnyStartIsTheStreamParsersPacket) {
  const std::string cbr = nrtest::audioFixture("tone_cbr.mp3");
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += cbr;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"constant rate", cbr},
      {"constant rate behind a tag", nrtest::audioFixture("tone_cbr_id3.mp3")},
      {"variable rate with an info frame", nrtest::audioFixture("tone_vbr.mp3")},
      {"variable rate behind a tag", nrtest::audioFixture("tone_vbr_id3.mp3")},
      {"fewer packets than a buffer", nrtest::audioFixture("tone_short.mp3")},
      {"junk between two runs", cbr + std::string(100, '\x55') + cbr},
      // A gap too long for a packet's word is a mark of its own.
      {"a 600 KiB tag between two runs", cbr + id3Tag(600 * 1024) + cbr},
      // More packets than one mark covers.
      {"thirty runs", thirty},
  };
  const std::string path = streamingTestPath("streaming.mp3");
  const ScratchFile scratch{path};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Packet> expected = streamPacketsOf(c.bytes);
    ASSERT_FALSE(expected.empty());
    writeStreamingTestFile(path, c.bytes);
    std::unique_ptr<AudioFile> file;
    ASSERT_EQ(AudioFile::openForReading(path, file), kAudioOK);
    ASSERT_EQ(file->audioDataPacketCount(), expected.size());
    std::uint32_t largest = 0;
    for (const Packet& p : expected) largest = std::max(largest, static_cast<std::uint32_t>(p.size()));
    EXPECT_EQ(file->maximumPacketSize(), largest);
    // On from the start in calls of up to 7 packets, as a player reads.
    std::vector<Packet> sequential;
    while (sequential.size() < expected.size()) {
      auto got = readFrom(*file, static_cast<std::int64_t>(sequential.size()), 7, 4096);
      ASSERT_FALSE(got.empty());
      sequential.insert(sequential.end(), got.begin(), got.end());
    }
    EXPECT_TRUE(sequential == expected);
    EXPECT_TRUE(readFrom(*file, static_cast<std::int64_t>(expected.size()), 7, 4096).empty());
    // Backwards, one packet at a time: every start is found afresh.
    for (std::size_t i = expected.size(); i-- > 0;) {
      auto got = readFrom(*file, static_cast<std::int64_t>(i), 1, 4096);
      ASSERT_EQ(got.size(), 1u) << i;
      ASSERT_EQ(got[0], expected[i]) << i;
    }
  }
}

// 256 MiB of MP3 frames (a 4-second fixture written 8,288 times): opening it
// and reading it through costs the index of its 1.28 million packets, about
// 5 MiB; holding it took 479 MiB.
TEST(AudioFileStreaming, A256MiBFileIsReadAsAStream) {
  const std::string unit = nrtest::audioFixture("tone_cbr.mp3");
  const std::vector<Packet> unitPackets = streamPacketsOf(unit);
  ASSERT_EQ(unitPackets.size(), 155u);
  const std::string path = streamingTestPath("long.mp3");
  const std::uint64_t copies = nrtest::writeRepeatedMp3(path, unit, 256ull << 20);
  const ScratchFile scratch{path};
  ASSERT_EQ(std::filesystem::file_size(path), copies * unit.size());

  nrtest::ResidentPeak peak;
  ASSERT_TRUE(peak.valid());
  // (How long it takes is bench/robustness's pictures_media_bench, not this test's.)
  std::unique_ptr<AudioFile> file;
  ASSERT_EQ(AudioFile::openForReading(path, file), kAudioOK);
  const std::uint64_t count = copies * unitPackets.size();
  ASSERT_EQ(file->audioDataPacketCount(), count);
  EXPECT_NEAR(file->duration(), static_cast<double>(count) * 1152 / 44100, 1e-6);
  EXPECT_NEAR(file->bitRate(), 64000.0, 200.0);
  // Through to the end in 64 KiB buffers, as the player reads, checking a
  // packet of every run.
  std::vector<std::uint8_t> buffer(65536);
  std::vector<AudioStreamPacketDescription> descriptions(512);
  std::uint64_t next = 0, bytesRead = 0;
  for (;;) {
    std::uint32_t n = 512, bytes = 0;
    ASSERT_EQ(file->readPackets(static_cast<std::int64_t>(next), n, buffer.data(), 65536, bytes, descriptions.data()),
              kAudioOK);
    if (n == 0) break;
    for (std::uint32_t i = 0; i < n; ++i) {
      if ((next + i) % 155 != 77) continue;
      ASSERT_EQ(Packet(reinterpret_cast<const char*>(buffer.data()) + descriptions[i].startOffset,
                       descriptions[i].dataByteSize),
                unitPackets[77])
          << next + i;
    }
    next += n;
    bytesRead += bytes;
  }
  EXPECT_EQ(next, count);
  EXPECT_EQ(bytesRead, copies * unit.size());
  // A jump into the middle and to the last packet.
  for (std::uint64_t packet : {count / 2, count - 1}) {
    auto got = readFrom(*file, static_cast<std::int64_t>(packet), 1, 4096);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], unitPackets[packet % 155]);
  }
  std::printf("256 MiB MP3: index %.1f MiB, resident peak %.1f MiB\n",
              static_cast<double>(file->indexBytes()) / (1 << 20), peak.growthMiB());
  EXPECT_LT(file->indexBytes(), 6u << 20);
  EXPECT_LT(peak.growthMiB(), 24.0);
}

}  // namespace
