#pragma once
// libmpg123 set-up shared by the parser, the decoders and the file reader.

#include <mpg123.h>

namespace pf::media::detail {

// Initialises the library once per process.
void ensureMpg123();
// A new handle with quiet output and the given extra flags, or null.
mpg123_handle* newMpg123Handle(long extraFlags = 0);
// A feed-mode decoder producing signed 16-bit samples at `rate` with
// `channels` channels, without gapless trimming (each packet decodes to
// whole frames), or null.
mpg123_handle* newPacketDecoder(long rate, int channels);

}  // namespace pf::media::detail
