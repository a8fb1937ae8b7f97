// MPEG audio from outside (a stream being downloaded, a cached song file):
// the stream parser frames any bytes, fed in pieces with discontinuities,
// without reading past them; every packet it hands out lies inside the
// bytes of its call; its properties and seek answers are consistent. The
// same bytes as a local file give the file reader the packets the parser
// finds in one continuous run, from any start.
//
// Input: one byte for the piece size (1 to 256 bytes, or whole when 0), one
// byte whose bits mark the pieces that start a discontinuity, then the
// stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "pf/media/AudioFile.h"
#include "pf/media/AudioFileStream.h"

using namespace pf::media;

namespace {

struct Collector : AudioFileStreamListener {
  std::vector<std::string> found;
  void propertyChanged(AudioFileStream&, FileStreamProperty) override {}
  void packets(AudioFileStream&, const std::uint8_t* data, std::uint32_t numberBytes, std::uint32_t count,
               const AudioStreamPacketDescription* descriptions) override {
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto& d = descriptions[i];
      if (d.startOffset < 0 || d.dataByteSize == 0 || d.startOffset + d.dataByteSize > numberBytes) std::abort();
      found.emplace_back(reinterpret_cast<const char*>(data) + d.startOffset, d.dataByteSize);
    }
  }
};

// Every property and a few seeks; none may fail in a way that lies.
void askEverything(const AudioFileStream& parser) {
  std::int64_t offset = 0;
  std::uint64_t count = 0;
  std::uint32_t value = 0;
  AudioStreamBasicDescription format;
  std::vector<AudioStreamBasicDescription> formats;
  (void)parser.dataOffset(offset);
  (void)parser.audioDataPacketCount(count);
  (void)parser.packetSizeUpperBound(value);
  (void)parser.maximumPacketSize(value);
  (void)parser.bitRate(value);
  if (parser.dataFormat(format) == kAudioOK && format.sampleRate <= 0) std::abort();
  (void)parser.formatList(formats);
  for (std::int64_t packet : {0LL, 1LL, 1000LL, 1LL << 40}) {
    std::int64_t byte = 0;
    bool estimated = false;
    if (parser.seek(packet, byte, estimated) == kAudioOK && byte < 0) std::abort();
  }
}

// The file of one input, in the scratch folder, removed when the input is done.
std::string scratchFile() {
  static const std::string path = (nrfuzz::scratchFolder() / "input.mp3").string();
  return path;
}

struct ScratchRemoval {
  ~ScratchRemoval() { std::remove(scratchFile().c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = data[0] == 0 ? size : data[0];
  const std::uint8_t breaks = data[1];
  data += 2;
  size -= 2;

  // In pieces, some of them after a discontinuity.
  {
    Collector collector;
    std::unique_ptr<AudioFileStream> parser;
    if (AudioFileStream::open(collector, kAudioFileMP3Type, parser) != kAudioOK) std::abort();
    std::size_t index = 0;
    for (std::size_t at = 0; at < size; at += piece, ++index) {
      const bool discontinuity = (breaks >> (index % 8)) & 1;
      if (parser->parseBytes(data + at, std::min(piece, size - at), discontinuity && index > 0) != kAudioOK) break;
    }
    askEverything(*parser);
  }

  // In one continuous run, against the file reader.
  Collector collector;
  std::unique_ptr<AudioFileStream> parser;
  AudioFileStream::open(collector, kAudioFileMP3Type, parser);
  bool whole = true;
  for (std::size_t at = 0; at < size && whole; at += piece)
    whole = parser->parseBytes(data + at, std::min(piece, size - at), false) == kAudioOK;
  [[maybe_unused]] ScratchRemoval removal;
  std::FILE* f = std::fopen(scratchFile().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::unique_ptr<AudioFile> file;
  const AudioStatus opened = AudioFile::openForReading(scratchFile(), file);
  if (opened == kAudioOK) {
    if (!whole || file->audioDataPacketCount() != collector.found.size()) std::abort();
    std::vector<std::uint8_t> buffer(16384);
    AudioStreamPacketDescription descriptions[16];
    std::uint64_t next = 0;
    for (;;) {
      std::uint32_t n = 16, bytes = 0;
      if (file->readPackets(static_cast<std::int64_t>(next), n, buffer.data(), 16384, bytes, descriptions) !=
          kAudioOK)
        std::abort();
      if (n == 0) break;
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::string got(reinterpret_cast<const char*>(buffer.data()) + descriptions[i].startOffset,
                              descriptions[i].dataByteSize);
        if (got != collector.found[next + i]) std::abort();
      }
      next += n;
    }
    if (next != collector.found.size()) std::abort();
    // Backwards from the end, one packet at a time.
    for (std::uint64_t i = next; i-- > 0 && next - i <= 64;) {
      std::uint32_t n = 1, bytes = 0;
      file->readPackets(static_cast<std::int64_t>(i), n, buffer.data(), 16384, bytes, descriptions);
      if (n != 1 || std::string(reinterpret_cast<const char*>(buffer.data()), bytes) != collector.found[i])
        std::abort();
    }
  } else if (whole && !collector.found.empty()) {
    std::abort();  // the parser found packets the file reader refused
  }
  return 0;
}
