#pragma once
// A push parser for compressed audio streams (MPEG audio layers 1 to 3 on
// libmpg123's feed mode, frame by frame). Bytes are handed in as they arrive;
// the parser reports properties once they are known and hands out whole
// packets (one MPEG frame each, header included) with their descriptions.
// ID3v2 tags and junk between frames are skipped; an info frame of a
// variable-rate file is read for the frame count and not handed out.
//
// Every callback runs on the thread calling parseBytes, from inside it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pf/media/AudioFormat.h"

namespace pf::media {

enum class FileStreamProperty {
  ReadyToProducePackets,
  DataOffset,
  AudioDataByteCount,
  DataFormat,
  FormatList,
  PacketSizeUpperBound,
  MaximumPacketSize,
  MagicCookieData,
  BitRate,
};

class AudioFileStream;

class AudioFileStreamListener {
 public:
  virtual ~AudioFileStreamListener();
  virtual void propertyChanged(AudioFileStream& stream, FileStreamProperty property) = 0;
  virtual void packets(AudioFileStream& stream, const std::uint8_t* data, std::uint32_t numberBytes,
                       std::uint32_t numberPackets, const AudioStreamPacketDescription* descriptions) = 0;
};

class AudioFileStream {
 public:
  // The listener must outlive the parser. `typeHint` is a hint only.
  static AudioStatus open(AudioFileStreamListener& listener, std::uint32_t typeHint,
                          std::unique_ptr<AudioFileStream>& out);
  ~AudioFileStream();
  AudioFileStream(const AudioFileStream&) = delete;
  AudioFileStream& operator=(const AudioFileStream&) = delete;

  // `discontinuity`: these bytes do not follow the previous ones (a new
  // download position); the parser looks for the next frame afresh.
  AudioStatus parseBytes(const std::uint8_t* data, std::size_t size, bool discontinuity);
  // Ends the parser; later calls fail. Also done by the destructor.
  AudioStatus close();

  // Properties; kAudioFileStreamDataUnavailable until known.
  AudioStatus dataOffset(std::int64_t& out) const;
  AudioStatus audioDataByteCount(std::uint64_t& out) const;
  AudioStatus audioDataPacketCount(std::uint64_t& out) const;
  AudioStatus dataFormat(AudioStreamBasicDescription& out) const;
  AudioStatus formatList(std::vector<AudioStreamBasicDescription>& out) const;
  AudioStatus packetSizeUpperBound(std::uint32_t& out) const;
  AudioStatus maximumPacketSize(std::uint32_t& out) const;
  AudioStatus bitRate(std::uint32_t& out) const;
  // MPEG audio has no magic cookie: always kAudioFileStreamUnsupportedProperty.
  AudioStatus magicCookie(std::vector<std::uint8_t>& out) const;

  // The byte offset of a packet, counted from the data offset. Exact for
  // packets already parsed in the first continuous run and for constant
  // bit rates; otherwise estimated from the average packet size so far.
  AudioStatus seek(std::int64_t packetOffset, std::int64_t& byteOffset, bool& isEstimated) const;

  struct Impl;

 private:
  explicit AudioFileStream(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pf::media
