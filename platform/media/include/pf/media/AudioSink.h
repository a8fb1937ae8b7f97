#pragma once
// Where decoded audio goes. A setting chooses the sink for every output made
// afterwards:
//   "auto" (default): SDL2 audio when a real output device exists, else "null"
//   "sdl"           : SDL2 audio (falls back to "null" when no device opens)
//   "null"          : consumes samples at the sample rate on the installed clock
//   "wav:<path>"    : like "null", and appends the samples to a WAV file
// The setting is read from NR_AUDIO_SINK unless set with setSetting.
//
// A sink pulls signed 16-bit interleaved samples from its source on a
// thread of its own (the sink's thread), which also runs closures handed to
// perform(). The null and WAV sinks pull on a 20 ms tick of the installed
// clock, so a test on a virtual clock moves playback by advancing time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pf::media {

struct PcmFormat {
  int sampleRate = 44100;
  int channels = 2;
};

class AudioSink {
 public:
  // Writes up to `frames` frames to `out` and returns how many it wrote;
  // the sink plays silence for the rest.
  using Pull = std::function<std::size_t(std::int16_t* out, std::size_t frames)>;

  // A started sink chosen by the setting. Never null: when the chosen sink
  // cannot be made, a null sink is made instead.
  static std::unique_ptr<AudioSink> create(const PcmFormat& format, Pull pull);

  static void setSetting(std::string setting);
  static std::string setting();

  // Stops pulling before it returns (unless called on the sink's own thread,
  // where no pull is running).
  virtual ~AudioSink();
  // "sdl", "null" or "wav".
  virtual std::string kind() const = 0;
  // Runs `fn` on the sink's thread, later, without waiting.
  virtual void perform(std::function<void()> fn) = 0;
  // True when the calling thread is the sink's thread.
  virtual bool isSinkThread() const = 0;
};

}  // namespace pf::media
