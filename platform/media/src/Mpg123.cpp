/*
 * Creates libmpg123 handles and turns a stream's first frame into a format description. Both kinds
 * of handle come from newMpg123Handle, which starts the library first; newPacketDecoder then
 * narrows its handle to one output format and feed input. describeMpegStream only queries a handle
 * that has already read a frame.
 */
#include "src/Mpg123.h"

#include <mutex>

namespace pf::media::detail {

void ensureMpg123() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

mpg123_handle* newMpg123Handle(long extraFlags) {
  ensureMpg123();
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return nullptr;
  long flags = 0;
  double unused = 0;
  // Setting MPG123_FLAGS replaces the whole set, so the current flags are read first and the
  // library's defaults survive.
  mpg123_getparam(mh, MPG123_FLAGS, &flags, &unused);
  flags |= MPG123_QUIET | extraFlags;
  mpg123_param(mh, MPG123_FLAGS, flags, 0);
  return mh;
}

mpg123_handle* newPacketDecoder(long rate, int channels) {
  mpg123_handle* mh = newMpg123Handle(0);
  if (!mh) return nullptr;
  long flags = 0;
  double unused = 0;
  mpg123_getparam(mh, MPG123_FLAGS, &flags, &unused);
  flags &= ~static_cast<long>(MPG123_GAPLESS);
  mpg123_param(mh, MPG123_FLAGS, flags, 0);
  // Clears the accepted output formats, so the single one set next is all the decoder may produce.
  mpg123_format_none(mh);
  if (mpg123_format(mh, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_open_feed(mh) != MPG123_OK) {
    mpg123_delete(mh);
    return nullptr;
  }
  return mh;
}

namespace {

// Largest bit rate (kbit/s) of a layer, by MPEG version 1 or 2/2.5.
int maxBitRate(int layer, bool mpeg1) {
  if (mpeg1) return layer == 1 ? 448 : layer == 2 ? 384 : 320;
  return layer == 1 ? 256 : 160;
}

}  // namespace

MpegStreamFormat describeMpegStream(mpg123_handle* mh) {
  mpg123_frameinfo2 fi{};
  mpg123_info2(mh, &fi);
  const int layer = fi.layer;
  const bool mpeg1 = fi.version == MPG123_1_0;
  MpegStreamFormat f;
  f.asbd.sampleRate = static_cast<double>(fi.rate);
  f.asbd.formatID = layer == 3 ? kAudioFormatMPEGLayer3 : layer == 2 ? kAudioFormatMPEGLayer2 : kAudioFormatMPEGLayer1;
  f.asbd.framesPerPacket = static_cast<std::uint32_t>(mpg123_spf(mh));
  f.asbd.channelsPerFrame = fi.mode == MPG123_M_MONO ? 1 : 2;
  f.firstKbps = fi.bitrate;
  f.constant = fi.vbr == MPG123_CBR;
  off_t frames = mpg123_framelength(mh);
  if (frames > 0 && !f.constant) f.infoFrameCount = static_cast<std::uint64_t>(frames);
  // Layer 3 of MPEG 1 at 44100 Hz: 1152 / 8 * 320 * 1000 / 44100 = 1044.9, cut to 1044, plus 4 =
  // 1048 bytes. A sample rate of 0 gives 0 instead of dividing by it.
  f.upperBound = f.asbd.sampleRate > 0
                     ? static_cast<std::uint32_t>(f.asbd.framesPerPacket / 8.0 * maxBitRate(layer, mpeg1) * 1000.0 /
                                                  f.asbd.sampleRate) + 4
                     : 0;
  return f;
}

}  // namespace pf::media::detail
