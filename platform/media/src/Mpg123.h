#pragma once
// libmpg123 set-up shared by the parser, the decoders and the file reader.

#include <mpg123.h>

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

}  // namespace pf::media::detail
