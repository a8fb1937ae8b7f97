#pragma once
// Pitch shift without change of tempo (SoundTouch), on one channel of float
// samples, as a stream: the shifter holds back a short window of samples,
// which flush() hands out at the end.

#include <cstddef>
#include <memory>
#include <vector>

namespace pf::media {

class PitchShifter {
 public:
  PitchShifter(int sampleRate, double semitones, double tempo = 1.0);
  ~PitchShifter();
  PitchShifter(const PitchShifter&) = delete;
  PitchShifter& operator=(const PitchShifter&) = delete;

  // Appends the samples ready so far to `out`.
  void process(const float* in, std::size_t n, std::vector<float>& out);
  // Appends everything still held and starts afresh.
  void flush(std::vector<float>& out);

 private:
  void receive(std::vector<float>& out);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pf::media
