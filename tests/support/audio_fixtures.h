/*
 * Supplies both sides of an audio comparison: samples decoded from an MP3 and samples read back
 * from a WAV file, both as 16-bit values with channels interleaved. Files that cannot be read
 * yield empty results instead of an error, so a test should check that its samples are not empty
 * before comparing them.
 */
#pragma once
// The MP3 fixtures under tests/fixtures/music (made by tools/mp3_tones), a
// reference decoding of them straight through libmpg123, and a reader for
// the WAV files the "wav:" audio sink writes. Link PkgConfig::MPG123.

#include <mpg123.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace nrtest {

inline std::string audioFixturePath(const std::string& name) {
  const char* src = std::getenv("NR_SOURCE_DIR");
  // Without NR_SOURCE_DIR the path is relative, so the tests must then run from the source root.
  return std::string(src ? src : ".") + "/tests/fixtures/music/" + name;
}

inline std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string audioFixture(const std::string& name) { return readFileBytes(audioFixturePath(name)); }

// The whole file decoded to 16-bit samples, every frame kept (no gapless trim).
inline std::vector<std::int16_t> referenceDecode(const std::string& path, long* rate = nullptr,
                                                 int* channels = nullptr) {
  mpg123_init();
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Clears the accepted formats so that only the one set next remains; the cast to 16-bit samples
  // below relies on it.
  mpg123_format_none(mh);
  mpg123_format(mh, 44100, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  std::vector<std::int16_t> out;
  if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
    long r = 0;
    int ch = 0, enc = 0;
    mpg123_getformat(mh, &r, &ch, &enc);
    if (rate) *rate = r;
    if (channels) *channels = ch;
    unsigned char buf[16384];
    for (;;) {
      std::size_t done = 0;
      int rc = mpg123_read(mh, buf, sizeof buf, &done);
      auto* s = reinterpret_cast<std::int16_t*>(buf);
      // The count is in bytes: a full buffer of 16384 gives 8192 samples. They are kept before the
      // code is checked, since the final read may still deliver data.
      out.insert(out.end(), s, s + done / 2);
      if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
    }
    mpg123_close(mh);
  }
  mpg123_delete(mh);
  return out;
}

struct WavData {
  int sampleRate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;
};

inline WavData readWav(const std::string& path) {
  WavData w;
  std::string bytes = readFileBytes(path);
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return w;
  // Little-endian: 44 AC 00 00 gives 44100. The unsigned casts stop bytes from 0x80 up being
  // sign-extended.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  w.channels = static_cast<unsigned char>(bytes[22]);
  w.sampleRate = static_cast<int>(u32(24));
  std::uint32_t size = u32(40);
  // A 1044-byte file claiming 4000 data bytes is cut to 1000, or 500 samples.
  if (44 + static_cast<std::size_t>(size) > bytes.size()) size = static_cast<std::uint32_t>(bytes.size() - 44);
  w.samples.resize(size / 2);
  if (!w.samples.empty()) std::memcpy(w.samples.data(), bytes.data() + 44, w.samples.size() * 2);
  return w;
}

}  // namespace nrtest
