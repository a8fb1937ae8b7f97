#include "pf/media/AudioFile.h"

#include <cstdio>

#include "pf/media/AudioFileStream.h"

namespace pf::media {

struct AudioFileBuilder : AudioFileStreamListener {
  AudioFile& file;
  explicit AudioFileBuilder(AudioFile& f) : file(f) {}
  void propertyChanged(AudioFileStream&, FileStreamProperty) override {}
  void packets(AudioFileStream&, const std::uint8_t* data, std::uint32_t, std::uint32_t numberPackets,
               const AudioStreamPacketDescription* descriptions) override {
    for (std::uint32_t i = 0; i < numberPackets; ++i) {
      const auto& d = descriptions[i];
      file.offsets_.push_back(file.bytes_.size());
      file.sizes_.push_back(d.dataByteSize);
      file.bytes_.insert(file.bytes_.end(), data + d.startOffset, data + d.startOffset + d.dataByteSize);
      if (d.dataByteSize > file.maxPacket_) file.maxPacket_ = d.dataByteSize;
    }
  }
  static AudioStatus build(const std::string& path, std::unique_ptr<AudioFile>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return kAudioFileNotOpen;
    std::unique_ptr<AudioFile> file(new AudioFile);
    AudioFileBuilder builder(*file);
    std::unique_ptr<AudioFileStream> parser;
    AudioStatus st = AudioFileStream::open(builder, kAudioFileMP3Type, parser);
    std::uint8_t chunk[16384];
    while (st == kAudioOK) {
      std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
      if (n == 0) break;
      st = parser->parseBytes(chunk, n, false);
    }
    std::fclose(f);
    if (st != kAudioOK) return st;
    if (file->sizes_.empty() || parser->dataFormat(file->format_) != kAudioOK) return kAudioFileStreamInvalidFile;
    parser->packetSizeUpperBound(file->upperBound_);
    double seconds = file->duration();
    file->bitRate_ = seconds > 0 ? static_cast<std::uint32_t>(static_cast<double>(file->bytes_.size()) * 8.0 / seconds) : 0;
    out = std::move(file);
    return kAudioOK;
  }
};

AudioFile::~AudioFile() = default;

AudioStatus AudioFile::openForReading(const std::string& path, std::unique_ptr<AudioFile>& out) {
  return AudioFileBuilder::build(path, out);
}

double AudioFile::duration() const {
  if (format_.sampleRate <= 0) return 0;
  return static_cast<double>(sizes_.size()) * format_.framesPerPacket / format_.sampleRate;
}

AudioStatus AudioFile::readPackets(std::int64_t startPacket, std::uint32_t& ioNumPackets, std::uint8_t* out,
                                   std::uint32_t capacity, std::uint32_t& outNumBytes,
                                   AudioStreamPacketDescription* descriptions) const {
  outNumBytes = 0;
  if (startPacket < 0) return kAudioParamError;
  std::uint32_t wanted = ioNumPackets;
  ioNumPackets = 0;
  auto index = static_cast<std::uint64_t>(startPacket);
  while (ioNumPackets < wanted && index < sizes_.size()) {
    std::uint32_t size = sizes_[index];
    if (outNumBytes + size > capacity) break;
    std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(offsets_[index]),
              bytes_.begin() + static_cast<std::ptrdiff_t>(offsets_[index] + size), out + outNumBytes);
    if (descriptions) descriptions[ioNumPackets] = {static_cast<std::int64_t>(outNumBytes), 0, size};
    outNumBytes += size;
    ++ioNumPackets;
    ++index;
  }
  return kAudioOK;
}

}  // namespace pf::media
