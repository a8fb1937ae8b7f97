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
  mpg123_format_none(mh);
  if (mpg123_format(mh, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_open_feed(mh) != MPG123_OK) {
    mpg123_delete(mh);
    return nullptr;
  }
  return mh;
}

}  // namespace pf::media::detail
