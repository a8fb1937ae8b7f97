#pragma once
// Plain audio records shared by the stream parser, the file reader and the
// output queue, and the status codes their calls return (0: success).

#include <cstdint>

namespace pf::media {

using AudioStatus = std::int32_t;

constexpr std::uint32_t fourCC(const char (&s)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

// Format ids.
constexpr std::uint32_t kAudioFormatMPEGLayer3 = fourCC(".mp3");
constexpr std::uint32_t kAudioFormatMPEGLayer2 = fourCC(".mp2");
constexpr std::uint32_t kAudioFormatMPEGLayer1 = fourCC(".mp1");
constexpr std::uint32_t kAudioFormatLinearPCM = fourCC("lpcm");
constexpr std::uint32_t kAudioFormatMPEG4AAC_HE = fourCC("aach");

// File type hints.
constexpr std::uint32_t kAudioFileMP3Type = fourCC("MPG3");
constexpr std::uint32_t kAudioFileWAVEType = fourCC("WAVE");
constexpr std::uint32_t kAudioFileAIFCType = fourCC("AIFC");
constexpr std::uint32_t kAudioFileAIFFType = fourCC("AIFF");
constexpr std::uint32_t kAudioFileM4AType = fourCC("m4af");
constexpr std::uint32_t kAudioFileMPEG4Type = fourCC("mp4f");
constexpr std::uint32_t kAudioFileCAFType = fourCC("caff");
constexpr std::uint32_t kAudioFileAAC_ADTSType = fourCC("adts");

// Status codes.
constexpr AudioStatus kAudioOK = 0;
constexpr AudioStatus kAudioParamError = -50;
constexpr AudioStatus kAudioFileStreamUnsupportedFileType = fourCC("typ?");
constexpr AudioStatus kAudioFileStreamUnsupportedProperty = fourCC("pty?");
constexpr AudioStatus kAudioFileStreamInvalidFile = fourCC("dta?");
constexpr AudioStatus kAudioFileStreamDataUnavailable = fourCC("more");
constexpr AudioStatus kAudioFileNotOpen = -38;
constexpr AudioStatus kAudioFileEndOfFile = -39;
constexpr AudioStatus kAudioQueueInvalidBuffer = -66687;
constexpr AudioStatus kAudioQueueBufferEmpty = -66686;
constexpr AudioStatus kAudioQueueDisposed = -66671;
constexpr AudioStatus kAudioQueueInvalidDevice = -66680;
constexpr AudioStatus kAudioQueueBufferTooSmall = -66678;
constexpr AudioStatus kAudioQueueStopped = fourCC("stop");  // current time asked of a queue that is not running

// The format of a stream (40 bytes on the original platform; same fields here).
struct AudioStreamBasicDescription {
  double sampleRate = 0;
  std::uint32_t formatID = 0;
  std::uint32_t formatFlags = 0;
  std::uint32_t bytesPerPacket = 0;  // 0: variable
  std::uint32_t framesPerPacket = 0;
  std::uint32_t bytesPerFrame = 0;
  std::uint32_t channelsPerFrame = 0;
  std::uint32_t bitsPerChannel = 0;
  std::uint32_t reserved = 0;
};

// One packet inside a block of bytes.
struct AudioStreamPacketDescription {
  std::int64_t startOffset = 0;
  std::uint32_t variableFramesInPacket = 0;
  std::uint32_t dataByteSize = 0;
};

}  // namespace pf::media
