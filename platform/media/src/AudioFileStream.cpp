/*
 * Parses MPEG audio handed over in pieces of any size and passes whole packets to a listener.
 * parseBytes feeds mpg123, and the first frame found fixes the format and triggers the property
 * notices, which come before the first packets. Packets are collected in batches and delivered
 * within the same parseBytes call. Sizes, bit rates and packet offsets gathered on the way answer
 * the property queries and seek, so those answers can change as more data is parsed.
 */
#include "pf/media/AudioFileStream.h"

#include <cmath>

#include "src/Mpg123.h"

namespace pf::media {

AudioFileStreamListener::~AudioFileStreamListener() = default;

struct AudioFileStream::Impl {
  // Not owned; it must stay alive for as long as parseBytes is called.
  AudioFileStreamListener* listener = nullptr;
  mpg123_handle* mh = nullptr;
  bool closed = false;
  bool fedAny = false;
  bool firstRun = true;  // no discontinuity since the first byte
  bool haveFormat = false;
  AudioStreamBasicDescription asbd;
  // -1 means not known. It stays so when the first frame turns up only after a discontinuity.
  std::int64_t dataOffset = -1;
  std::uint64_t packetCount = 0;
  std::uint32_t upperBound = 0;
  std::uint32_t maxSeen = 0;
  int firstKbps = 0;
  // Selects the formula in bitRate and seek. Once a packet with a rate other than firstKbps clears
  // it, it is not set again.
  bool constant = true;
  std::vector<std::int64_t> offsets;  // packet start offsets from the data offset, first run only
  std::uint64_t bytesSeen = 0;
  std::uint64_t packetsSeen = 0;
  detail::LeadingTags leadingTags;

  ~Impl() {
    if (mh) {
      mpg123_close(mh);
      mpg123_delete(mh);
    }
  }

  // Drops what the parser has buffered, so that bytes after a jump are not joined to half a frame
  // from before it. The properties gathered so far are kept.
  AudioStatus reopen() {
    mpg123_close(mh);
    return mpg123_open_feed(mh) == MPG123_OK ? kAudioOK : kAudioFileStreamInvalidFile;
  }

  // haveFormat is set before the notices, so the listener can query dataFormat from inside them.
  // ReadyToProducePackets comes last, when the other values are in place.
  void firstFrame(AudioFileStream& self) {
    const detail::MpegStreamFormat f = detail::describeMpegStream(mh);
    asbd = f.asbd;
    firstKbps = f.firstKbps;
    constant = f.constant;
    if (f.infoFrameCount > 0) packetCount = f.infoFrameCount;
    upperBound = f.upperBound;
    haveFormat = true;
    listener->propertyChanged(self, FileStreamProperty::DataFormat);
    if (firstRun) {
      // mpg123 counts from the first byte fed to it, so the leading bytes that were dropped are
      // added.
      dataOffset = static_cast<std::int64_t>(mpg123_framepos(mh)) + static_cast<std::int64_t>(leadingTags.skipped());
      listener->propertyChanged(self, FileStreamProperty::DataOffset);
    }
    listener->propertyChanged(self, FileStreamProperty::ReadyToProducePackets);
  }
};

AudioFileStream::AudioFileStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AudioFileStream::~AudioFileStream() = default;

AudioStatus AudioFileStream::open(AudioFileStreamListener& listener, std::uint32_t typeHint,
                                  std::unique_ptr<AudioFileStream>& out) {
  (void)typeHint;  // only MPEG audio is parsed; the hint does not change that
  auto impl = std::make_unique<Impl>();
  impl->listener = &listener;
  // Tags are skipped, never read: the parser would take the length a tag
  // announces in memory, again for every piece until the tag is whole.
  impl->mh = detail::newMpg123Handle(MPG123_SKIP_ID3V2);
  // On failure the Impl destructor frees a handle that was created but not opened.
  if (!impl->mh || mpg123_open_feed(impl->mh) != MPG123_OK) return kAudioFileStreamUnsupportedFileType;
  out.reset(new AudioFileStream(std::move(impl)));
  return kAudioOK;
}

// Just marks the stream as closed. The parser lives until destruction, and the property queries go
// on answering.
AudioStatus AudioFileStream::close() {
  if (impl_->closed) return kAudioFileNotOpen;
  impl_->closed = true;
  return kAudioOK;
}

// A discontinuity before the first byte has no effect, as there is nothing to break off. With size
// 0 after earlier data, it resets the parser without feeding it.
AudioStatus AudioFileStream::parseBytes(const std::uint8_t* data, std::size_t size, bool discontinuity) {
  Impl& d = *impl_;
  if (d.closed) return kAudioFileNotOpen;
  if (discontinuity && d.fedAny) {
    d.firstRun = false;
    d.leadingTags.stop();
    if (d.reopen() != kAudioOK) return kAudioFileStreamInvalidFile;
  }
  if (size == 0) return kAudioOK;
  d.fedAny = true;
  const bool fed = d.leadingTags.take(data, size, [&d](const std::uint8_t* bytes, std::size_t n) {
    return n == 0 || mpg123_feed(d.mh, bytes, n) == MPG123_OK;
  });
  if (!fed) return kAudioFileStreamInvalidFile;

  std::vector<std::uint8_t> bytes;
  std::vector<AudioStreamPacketDescription> descs;
  // The pointers handed over refer to vectors that are reused for the next batch, so the listener
  // must copy what it wants to keep. Offsets in the descriptions count from the start of the
  // batch.
  auto flush = [&] {
    if (descs.empty()) return;
    d.listener->packets(*this, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                        static_cast<std::uint32_t>(descs.size()), descs.data());
    bytes.clear();
    descs.clear();
  };
  for (;;) {
    int rc = mpg123_framebyframe_next(d.mh);
    if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
      // Packets completed before the error still reach the listener.
      flush();
      return kAudioFileStreamInvalidFile;
    }
    unsigned long header = 0;
    unsigned char* body = nullptr;
    std::size_t bodyBytes = 0;
    if (mpg123_framedata(d.mh, &header, &body, &bodyBytes) != MPG123_OK) continue;
    if (!d.haveFormat) d.firstFrame(*this);
    mpg123_frameinfo2 fi{};
    if (mpg123_info2(d.mh, &fi) == MPG123_OK && fi.bitrate != d.firstKbps) d.constant = false;
    auto packetSize = static_cast<std::uint32_t>(bodyBytes + 4);
    // Measured from dataOffset, so the first packet gets 0. After a discontinuity the parser's
    // positions no longer relate to the start of the stream, and recording stops.
    if (d.firstRun && d.dataOffset >= 0)
      d.offsets.push_back(static_cast<std::int64_t>(mpg123_framepos(d.mh)) +
                          static_cast<std::int64_t>(d.leadingTags.skipped()) - d.dataOffset);
    d.bytesSeen += packetSize;
    ++d.packetsSeen;
    if (packetSize > d.maxSeen) d.maxSeen = packetSize;
    AudioStreamPacketDescription desc;
    desc.startOffset = static_cast<std::int64_t>(bytes.size());
    desc.dataByteSize = packetSize;
    // The header arrives as one number and is written most significant byte first, as in the
    // stream: 0xFFFB9064 becomes FF FB 90 64.
    bytes.push_back(static_cast<std::uint8_t>(header >> 24));
    bytes.push_back(static_cast<std::uint8_t>(header >> 16));
    bytes.push_back(static_cast<std::uint8_t>(header >> 8));
    bytes.push_back(static_cast<std::uint8_t>(header));
    bytes.insert(bytes.end(), body, body + bodyBytes);
    descs.push_back(desc);
    // Keeps the batch small when one call brings a lot of data.
    if (descs.size() >= 512) flush();
  }
  flush();
  return kAudioOK;
}

AudioStatus AudioFileStream::dataOffset(std::int64_t& out) const {
  if (impl_->dataOffset < 0) return kAudioFileStreamDataUnavailable;
  out = impl_->dataOffset;
  return kAudioOK;
}

AudioStatus AudioFileStream::audioDataByteCount(std::uint64_t& out) const {
  (void)out;  // not announced by MPEG streams; callers use the transport's length
  return kAudioFileStreamDataUnavailable;
}

// The count was taken over with the first frame and is not a tally of packets parsed; 0 means none
// was announced.
AudioStatus AudioFileStream::audioDataPacketCount(std::uint64_t& out) const {
  if (impl_->packetCount == 0) return kAudioFileStreamDataUnavailable;
  out = impl_->packetCount;
  return kAudioOK;
}

AudioStatus AudioFileStream::dataFormat(AudioStreamBasicDescription& out) const {
  if (!impl_->haveFormat) return kAudioFileStreamDataUnavailable;
  out = impl_->asbd;
  return kAudioOK;
}

AudioStatus AudioFileStream::formatList(std::vector<AudioStreamBasicDescription>& out) const {
  if (!impl_->haveFormat) return kAudioFileStreamDataUnavailable;
  out = {impl_->asbd};
  return kAudioOK;
}

AudioStatus AudioFileStream::packetSizeUpperBound(std::uint32_t& out) const {
  if (!impl_->haveFormat) return kAudioFileStreamDataUnavailable;
  out = impl_->upperBound;
  return kAudioOK;
}

// Covers the packets seen so far, so the result can grow between calls.
AudioStatus AudioFileStream::maximumPacketSize(std::uint32_t& out) const {
  if (impl_->maxSeen == 0) return kAudioFileStreamDataUnavailable;
  out = impl_->maxSeen;
  return kAudioOK;
}

// A constant stream reports the rate of its first frame, 128 giving 128000. Otherwise the result
// is an average over the packets parsed so far: 300000 bytes in 15 seconds give 160000.
AudioStatus AudioFileStream::bitRate(std::uint32_t& out) const {
  const Impl& d = *impl_;
  if (!d.haveFormat || d.packetsSeen == 0) return kAudioFileStreamDataUnavailable;
  if (d.constant) {
    out = static_cast<std::uint32_t>(d.firstKbps) * 1000u;
  } else {
    double seconds = static_cast<double>(d.packetsSeen) * d.asbd.framesPerPacket / d.asbd.sampleRate;
    out = static_cast<std::uint32_t>(static_cast<double>(d.bytesSeen) * 8.0 / seconds);
  }
  return kAudioOK;
}

AudioStatus AudioFileStream::magicCookie(std::vector<std::uint8_t>& out) const {
  (void)out;
  return kAudioFileStreamUnsupportedProperty;
}

// The resulting byte offset is relative to the data offset. The recorded offsets are tried first,
// then the constant-rate formula, then the average packet size.
AudioStatus AudioFileStream::seek(std::int64_t packetOffset, std::int64_t& byteOffset, bool& isEstimated) const {
  const Impl& d = *impl_;
  if (packetOffset < 0) return kAudioParamError;
  if (!d.haveFormat || d.packetsSeen == 0) return kAudioFileStreamDataUnavailable;
  if (packetOffset < static_cast<std::int64_t>(d.offsets.size())) {
    byteOffset = d.offsets[static_cast<std::size_t>(packetOffset)];
    isEstimated = false;
    return kAudioOK;
  }
  if (d.constant) {
    // With 1152 frames per packet, 128 kbps and 44100 Hz this is 1152 / 8 * 128 * 1000 / 44100,
    // about 417.96 bytes, so packet 1000 lies at 417959. Rounding down after the multiplication
    // keeps the error from growing with the packet number.
    double bytesPerPacket = d.asbd.framesPerPacket / 8.0 * d.firstKbps * 1000.0 / d.asbd.sampleRate;
    byteOffset = static_cast<std::int64_t>(std::floor(static_cast<double>(packetOffset) * bytesPerPacket));
    isEstimated = false;
    return kAudioOK;
  }
  // With 300000 bytes seen in 1000 packets the average is 300, which puts packet 5000 at 1500000.
  double average = static_cast<double>(d.bytesSeen) / static_cast<double>(d.packetsSeen);
  byteOffset = static_cast<std::int64_t>(std::floor(static_cast<double>(packetOffset) * average));
  isEstimated = true;
  return kAudioOK;
}

}  // namespace pf::media
