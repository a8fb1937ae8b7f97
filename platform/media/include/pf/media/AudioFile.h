#pragma once
// Reads the packets of a local MPEG audio file as a stream. Opening walks the
// file once, a chunk at a time, and keeps only an index (four bytes a packet:
// its size and the bytes skipped before it); packets are read from the file
// when they are asked for, so a long file costs its index, not its bytes.
// Safe to read from one thread at a time per file, or from several with the
// reads serialised by the caller.

#include <cstdint>
#include <memory>
#include <mutex>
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
  AudioFile(const AudioFile&) = delete;
  AudioFile& operator=(const AudioFile&) = delete;

  const AudioStreamBasicDescription& dataFormat() const { return format_; }
  // Average bits per second of the audio data.
  std::uint32_t bitRate() const { return bitRate_; }
  std::uint64_t audioDataPacketCount() const { return packetCount_; }
  std::uint32_t packetSizeUpperBound() const { return upperBound_; }
  std::uint32_t maximumPacketSize() const { return maxPacket_; }
  double duration() const;

  // Reads up to `ioNumPackets` whole packets from `startPacket` into `out`
  // (at most `capacity` bytes), with their descriptions; sets the packets
  // and bytes read (0 packets at the end of the file). kAudioFileNotOpen when
  // the file can no longer be read before a packet was.
  AudioStatus readPackets(std::int64_t startPacket, std::uint32_t& ioNumPackets, std::uint8_t* out,
                          std::uint32_t capacity, std::uint32_t& outNumBytes,
                          AudioStreamPacketDescription* descriptions) const;

  // Bytes the index takes (for the tests and benchmarks).
  std::size_t indexBytes() const;

 private:
  AudioFile() = default;
  // The file offset of a packet, from the nearest mark at or before it.
  std::uint64_t offsetOf(std::uint64_t packet) const;
  std::uint32_t word(std::uint64_t packet) const { return blocks_[packet >> kBlockBits][packet & kBlockMask]; }
  void append(std::uint32_t word);

  static constexpr unsigned kBlockBits = 14;
  static constexpr std::uint64_t kBlockMask = (1u << kBlockBits) - 1;

  struct Mark {
    std::uint64_t packet;
    std::uint64_t offset;
  };

  int fd_ = -1;
  AudioStreamBasicDescription format_;
  std::uint32_t bitRate_ = 0;
  std::uint32_t upperBound_ = 0;
  std::uint32_t maxPacket_ = 0;
  // Per packet: its size in the low 13 bits, the bytes between it and the
  // packet before in the high 19 (0 at a mark); in blocks of 16384, so that
  // the index grows without copying itself.
  std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
  std::uint64_t packetCount_ = 0;
  // The offset of every 4096th packet and of every packet after a gap too
  // long for its word, in packet order.
  std::vector<Mark> marks_;
  // Where the last read ended, so that reading on needs no search.
  mutable std::mutex cursorMutex_;
  mutable std::uint64_t cursorPacket_ = 0;
  mutable std::uint64_t cursorOffset_ = 0;
  friend struct AudioFileScanner;
};

}  // namespace pf::media
