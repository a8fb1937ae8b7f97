#pragma once
// Reads the packets of a local MPEG audio file (parsed once on open with
// AudioFileStream; the packets are kept in memory).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pf/media/AudioFormat.h"

namespace pf::media {

class AudioFile {
 public:
  // kAudioFileNotOpen when the file cannot be read, kAudioFileStreamInvalidFile
  // when it holds no audio packet.
  static AudioStatus openForReading(const std::string& path, std::unique_ptr<AudioFile>& out);
  ~AudioFile();

  const AudioStreamBasicDescription& dataFormat() const { return format_; }
  // Average bits per second of the audio data.
  std::uint32_t bitRate() const { return bitRate_; }
  std::uint64_t audioDataPacketCount() const { return sizes_.size(); }
  std::uint32_t packetSizeUpperBound() const { return upperBound_; }
  std::uint32_t maximumPacketSize() const { return maxPacket_; }
  double duration() const;

  // Reads up to `ioNumPackets` whole packets from `startPacket` into `out`
  // (at most `capacity` bytes), with their descriptions; sets the packets
  // and bytes read (0 packets at the end of the file).
  AudioStatus readPackets(std::int64_t startPacket, std::uint32_t& ioNumPackets, std::uint8_t* out,
                          std::uint32_t capacity, std::uint32_t& outNumBytes,
                          AudioStreamPacketDescription* descriptions) const;

 private:
  AudioFile() = default;
  AudioStreamBasicDescription format_;
  std::uint32_t bitRate_ = 0;
  std::uint32_t upperBound_ = 0;
  std::uint32_t maxPacket_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint64_t> offsets_;
  std::vector<std::uint32_t> sizes_;
  friend struct AudioFileBuilder;
};

}  // namespace pf::media
