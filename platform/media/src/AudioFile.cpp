/*
 * Indexes an MPEG audio file in one pass and then serves its packets by number straight from the
 * descriptor. The scanner feeds the file through mpg123 and packs each packet's size and the gap
 * before it into one 32-bit word, with absolute offsets noted as marks at intervals. Opening hands
 * out the object only after a successful scan. Later reads turn a packet number into a byte offset
 * from the marks and words, or from a cursor that remembers where the last read ended and is
 * guarded by a mutex.
 */
#include "pf/media/AudioFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "src/Mpg123.h"

namespace pf::media {

namespace {

// An index word holds the packet size in its low 13 bits and the gap before the packet in the
// upper 19. A 417-byte packet after a gap of 10 bytes is stored as 10 << 13 | 417 = 82337. Sizes
// can reach 8191 and gaps 524287.
constexpr unsigned kSizeBits = 13;
constexpr std::uint32_t kMaxPacketSize = (1u << kSizeBits) - 1;
constexpr std::uint64_t kMaxGap = (1u << (32 - kSizeBits)) - 1;
// A mark at least this often bounds the walk in offsetOf to 4095 steps.
constexpr std::uint64_t kMarkEvery = 4096;
// The file is fed to the parser in pieces of its own feed-buffer size, so
// that it takes each piece into a buffer of its pool instead of a new one.
constexpr std::size_t kChunkBytes = 64 * 1024;

std::uint32_t sizeOf(std::uint32_t word) { return word & kMaxPacketSize; }
std::uint64_t gapOf(std::uint32_t word) { return word >> kSizeBits; }

// Reads exactly `size` bytes at `offset`; false on an error or a short file.
bool readAt(int fd, std::uint8_t* out, std::size_t size, std::uint64_t offset) {
  // pread may deliver less than asked, so the loop carries on with the rest; a return of 0 means
  // the file ended early.
  while (size > 0) {
    const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

// Walks the file once with the same frame parser as the stream parser and
// notes where each packet lies.
struct AudioFileScanner {
  // Fills the index, format and totals of a freshly opened file. After a failure the object is
  // left half filled, so the caller must drop it.
  static AudioStatus scan(AudioFile& file) {
    // As the stream parser: leading tags dropped on the way, later ones skipped.
    mpg123_handle* mh = detail::newMpg123Handle(MPG123_SKIP_ID3V2);
    if (!mh) return kAudioFileStreamInvalidFile;
    mpg123_param(mh, MPG123_FEEDBUFFER, static_cast<long>(kChunkBytes), 0);
    if (mpg123_open_feed(mh) != MPG123_OK) {
      mpg123_delete(mh);
      return kAudioFileStreamInvalidFile;
    }
    AudioStatus status = kAudioOK;
    bool haveFormat = false;
    std::uint64_t nextOffset = 0;  // where the packet after the last one would start without a gap
    std::uint64_t dataBytes = 0;
    std::vector<std::uint8_t> chunk(kChunkBytes);
    detail::LeadingTags leadingTags;
    while (status == kAudioOK) {
      const ssize_t n = ::read(file.fd_, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        status = kAudioFileNotOpen;
        break;
      }
      if (n == 0) break;
      const bool fed = leadingTags.take(chunk.data(), static_cast<std::size_t>(n), [mh](const std::uint8_t* b, std::size_t k) {
        return k == 0 || mpg123_feed(mh, b, k) == MPG123_OK;
      });
      if (!fed) {
        status = kAudioFileStreamInvalidFile;
        break;
      }
      for (;;) {
        // One chunk can complete several frames or none, so frames are drawn until the parser asks
        // for more. The breaks in here leave the inner loop; a changed status then ends the outer
        // one.
        const int rc = mpg123_framebyframe_next(mh);
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
          status = kAudioFileStreamInvalidFile;
          break;
        }
        unsigned long header = 0;
        unsigned char* body = nullptr;
        std::size_t bodyBytes = 0;
        if (mpg123_framedata(mh, &header, &body, &bodyBytes) != MPG123_OK) continue;
        if (!haveFormat) {
          const detail::MpegStreamFormat f = detail::describeMpegStream(mh);
          file.format_ = f.asbd;
          file.upperBound_ = f.upperBound;
          haveFormat = true;
        }
        // mpg123 hands out the 4-byte frame header apart from the body; the stored size covers
        // both.
        const std::uint64_t size = bodyBytes + 4;
        const off_t position = mpg123_framepos(mh);
        if (size > kMaxPacketSize || position < 0) {
          status = kAudioFileStreamInvalidFile;
          break;
        }
        // The parser never saw the dropped tag bytes, so they are added back to get a position in
        // the file.
        const auto offset = static_cast<std::uint64_t>(position) + leadingTags.skipped();
        const std::uint64_t index = file.packetCount_;
        // An offset behind the expected one cannot be stored as an unsigned gap. It gets a value
        // just over the limit, which forces a mark.
        std::uint64_t gap = offset >= nextOffset ? offset - nextOffset : kMaxGap + 1;
        // The mark carries the absolute offset, so the word's own gap becomes 0. Index 0 meets the
        // first test, which gives offsetOf a mark to start from.
        if (index % kMarkEvery == 0 || gap > kMaxGap) {
          file.marks_.push_back({index, offset});
          gap = 0;
        }
        file.append(static_cast<std::uint32_t>(size | gap << kSizeBits));
        nextOffset = offset + size;
        dataBytes += size;
        file.maxPacket_ = std::max(file.maxPacket_, static_cast<std::uint32_t>(size));
      }
    }
    mpg123_close(mh);
    mpg123_delete(mh);
    if (status != kAudioOK) return status;
    if (file.packetCount_ == 0 || !haveFormat) return kAudioFileStreamInvalidFile;
    file.marks_.shrink_to_fit();
    file.cursorPacket_ = 0;
    file.cursorOffset_ = file.marks_.front().offset;
    const double seconds = file.duration();
    // An average over packet bytes, gaps left out: 480000 bytes in 30 seconds give 128000 bits per
    // second.
    file.bitRate_ = seconds > 0 ? static_cast<std::uint32_t>(static_cast<double>(dataBytes) * 8.0 / seconds) : 0;
    return kAudioOK;
  }
};

// Words go into fixed blocks, so growing the index never copies them. The slot is the low bits of
// the packet count, and each time it wraps to 0 a new block is added.
void AudioFile::append(std::uint32_t value) {
  const std::uint64_t slot = packetCount_ & kBlockMask;
  if (slot == 0) blocks_.push_back(std::make_unique<std::uint32_t[]>(kBlockMask + 1));
  blocks_.back()[slot] = value;
  ++packetCount_;
}

AudioFile::~AudioFile() {
  if (fd_ >= 0) ::close(fd_);
}

// `out` is set only on success; on the failure paths the destructor closes the descriptor if it
// was opened.
AudioStatus AudioFile::openForReading(const std::string& path, std::unique_ptr<AudioFile>& out) {
  std::unique_ptr<AudioFile> file(new AudioFile);
  file->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file->fd_ < 0) return kAudioFileNotOpen;
  const AudioStatus status = AudioFileScanner::scan(*file);
  if (status != kAudioOK) return status;
  out = std::move(file);
  return kAudioOK;
}

double AudioFile::duration() const {
  if (format_.sampleRate <= 0) return 0;
  return static_cast<double>(packetCount_) * format_.framesPerPacket / format_.sampleRate;
}

std::size_t AudioFile::indexBytes() const {
  return blocks_.size() * (kBlockMask + 1) * sizeof(std::uint32_t) + blocks_.capacity() * sizeof(blocks_[0]) +
         marks_.capacity() * sizeof(Mark);
}

std::uint64_t AudioFile::offsetOf(std::uint64_t packet) const {
  // The last mark at or before the packet; the first packet always has one.
  auto it = std::upper_bound(marks_.begin(), marks_.end(), packet,
                             [](std::uint64_t p, const Mark& m) { return p < m.packet; });
  const Mark& mark = *(it - 1);
  std::uint64_t offset = mark.offset;
  // A gap is stored with the packet that follows it, so a step adds the size of packet i and the
  // gap before i + 1. No mark is crossed, since a later one would have been picked instead. For
  // packet 4098 with the nearest mark at 4096, two steps are added.
  for (std::uint64_t i = mark.packet; i < packet; ++i)
    offset += sizeOf(word(i)) + gapOf(word(i + 1));
  return offset;
}

// Reads up to ioNumPackets whole packets; on return ioNumPackets and outNumBytes tell what was
// delivered. A start past the end, or a first packet larger than `capacity`, gives zero packets
// with kAudioOK.
AudioStatus AudioFile::readPackets(std::int64_t startPacket, std::uint32_t& ioNumPackets, std::uint8_t* out,
                                   std::uint32_t capacity, std::uint32_t& outNumBytes,
                                   AudioStreamPacketDescription* descriptions) const {
  outNumBytes = 0;
  if (startPacket < 0) return kAudioParamError;
  const std::uint32_t wanted = ioNumPackets;
  ioNumPackets = 0;
  auto index = static_cast<std::uint64_t>(startPacket);
  if (index >= packetCount_ || wanted == 0) return kAudioOK;
  std::lock_guard<std::mutex> lock(cursorMutex_);
  // A read that continues where the last one ended needs no walk through the index.
  std::uint64_t offset = index == cursorPacket_ ? cursorOffset_ : offsetOf(index);
  auto nextMark = std::upper_bound(marks_.begin(), marks_.end(), index,
                                   [](std::uint64_t p, const Mark& m) { return p < m.packet; });
  // Packets that lie one after the other are read with one call.
  std::uint64_t runOffset = offset;
  std::uint32_t runBytes = 0, runPackets = 0;
  // The counts move on after the bytes have arrived, so a run that fails is not counted.
  auto flush = [&]() -> bool {
    if (runBytes > 0 && !readAt(fd_, out + outNumBytes, runBytes, runOffset)) return false;
    outNumBytes += runBytes;
    ioNumPackets += runPackets;
    runBytes = runPackets = 0;
    return true;
  };
  bool failed = false;
  while (ioNumPackets + runPackets < wanted && index < packetCount_) {
    const std::uint32_t size = sizeOf(word(index));
    if (outNumBytes + runBytes + size > capacity) break;
    if (offset != runOffset + runBytes) {
      if (!flush()) {
        failed = true;
        break;
      }
      runOffset = offset;
    }
    if (descriptions) descriptions[ioNumPackets + runPackets] = {static_cast<std::int64_t>(outNumBytes + runBytes), 0, size};
    runBytes += size;
    ++runPackets;
    ++index;
    offset += size;
    if (index < packetCount_) {
      // A marked packet's word says gap 0 whatever lies before it, so its offset has to come from
      // the mark.
      if (nextMark != marks_.end() && nextMark->packet == index) {
        offset = nextMark->offset;
        ++nextMark;
      } else {
        offset += gapOf(word(index));
      }
    }
  }
  if (!failed && !flush()) failed = true;
  if (failed) {
    // The packets of the run that failed are not handed out; the next read starts at them.
    cursorPacket_ = static_cast<std::uint64_t>(startPacket) + ioNumPackets;
    cursorOffset_ = runOffset;
    // Packets already delivered take priority over the error, which the caller sees when a later
    // call fails on its first run.
    return ioNumPackets == 0 ? kAudioFileNotOpen : kAudioOK;
  }
  cursorPacket_ = index;
  cursorOffset_ = offset;
  return kAudioOK;
}

}  // namespace pf::media
