#pragma once
// libmpg123 set-up shared by the parser, the decoders and the file reader.

#include <mpg123.h>

#include <cstddef>
#include <cstdint>

#include "pf/media/AudioFormat.h"

namespace pf::media::detail {

// Initialises the library once per process.
void ensureMpg123();
// A new handle with quiet output and the given extra flags, or null.
mpg123_handle* newMpg123Handle(long extraFlags = 0);
// A feed-mode decoder producing signed 16-bit samples at `rate` with
// `channels` channels, without gapless trimming (each packet decodes to
// whole frames), or null.
mpg123_handle* newPacketDecoder(long rate, int channels);

// What the first frame of a stream says about it (call once a frame has been
// read): the stream description, the first frame's bit rate, whether the
// stream announces a constant rate, the largest packet its layer and version
// allow, and the frame count of an info frame (0 without one or for a
// constant rate).
struct MpegStreamFormat {
  AudioStreamBasicDescription asbd;
  int firstKbps = 0;
  bool constant = true;
  std::uint32_t upperBound = 0;
  std::uint64_t infoFrameCount = 0;
};
MpegStreamFormat describeMpegStream(mpg123_handle* mh);

// The ID3v2 tags at the head of a stream, dropped before the frame parser
// sees them. The parser (with MPG123_SKIP_ID3V2) skips a tag on its own, but
// a tag that is not yet whole when a piece ends makes it lose its place, so
// that a damaged stream frames differently by the size of its pieces; here a
// tag is skipped by its announced length as the bytes pass, whatever the
// pieces, and nothing of it is kept. A header that begins as a tag's ("ID3"
// and a version) but is broken (its revision 0xFF, its size bytes not below
// 0x80) is dropped whole, its ten bytes, as the parser drops it when it sees
// them at once; in pieces the parser dropped only its first four and read the
// rest as a frame header, so that a short stream behind such a header framed
// nothing. Tags later in the stream are left to the parser's own skipping.
class LeadingTags {
 public:
  // Passes the next bytes of the stream through: `feed(bytes, size)` gets,
  // in order, the bytes the frame parser is to see (nothing while a tag is
  // skipped; at most one call for bytes held back from the previous piece, when
  // what looked like a tag header was not one). False when `feed` fails.
  template <class Feed>
  bool take(const std::uint8_t* data, std::size_t size, Feed&& feed) {
    while (size > 0 && !done_) {
      if (toSkip_ > 0) {
        const auto n = static_cast<std::size_t>(toSkip_ < size ? toSkip_ : size);
        toSkip_ -= n;
        skipped_ += n;
        data += n;
        size -= n;
        continue;
      }
      while (held_ < kHeaderBytes && size > 0 && begunAsHeader()) {
        head_[held_++] = *data++;
        --size;
      }
      if (!begunAsHeader()) {
        done_ = true;
        if (!feed(head_, held_)) return false;
        break;
      }
      if (held_ < kHeaderBytes) return true;
      // A whole header: a tag's, skipped by its length and a footer's ten
      // bytes when flagged; a broken one, dropped by itself.
      if (wholeTag()) {
        toSkip_ = (std::uint64_t{head_[6]} << 21) | (std::uint64_t{head_[7]} << 14) |
                  (std::uint64_t{head_[8]} << 7) | head_[9];
        if (head_[5] & 0x10) toSkip_ += kHeaderBytes;
      }
      skipped_ += kHeaderBytes;
      held_ = 0;
    }
    return size == 0 || feed(data, size);
  }
  // The stream continues elsewhere (a seek): no more leading tags.
  void stop() {
    done_ = true;
    held_ = 0;
    toSkip_ = 0;
  }
  // Bytes of leading tags dropped so far: what to add to the parser's
  // positions to get the stream's.
  std::uint64_t skipped() const { return skipped_; }

 private:
  static constexpr std::size_t kHeaderBytes = 10;
  // Whether the bytes held so far may begin a header the parser takes for a
  // tag's: "ID3" and a version other than 0xFF.
  bool begunAsHeader() const {
    for (std::size_t i = 0; i < held_ && i < 4; ++i)
      if ((i < 3 && head_[i] != "ID3"[i]) || (i == 3 && head_[i] == 0xFF)) return false;
    return true;
  }
  // Whether a whole header held is a tag's: its revision other than 0xFF,
  // four size bytes below 0x80.
  bool wholeTag() const {
    if (head_[4] == 0xFF) return false;
    for (std::size_t i = 6; i < kHeaderBytes; ++i)
      if (head_[i] >= 0x80) return false;
    return true;
  }

  std::uint8_t head_[kHeaderBytes] = {};
  std::size_t held_ = 0;
  std::uint64_t toSkip_ = 0;
  std::uint64_t skipped_ = 0;
  bool done_ = false;
};

}  // namespace pf::media::detail
